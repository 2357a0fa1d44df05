// Dropping a file on the main window opens it like the open command.
#include "main_window/frm_main.h"
#include "support/test_pictures.h"
#include "support/test_support.h"

#include <QMimeData>
#include <QtTest>

namespace {

// Drags mime over the window and drops it; returns whether the window
// accepted the drag.
bool dragAndDrop(FrmMain &frm, QMimeData &mime)
{
    // Both the enter and the drop events use this one point in the window.
    const QPoint at(400, 300);
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&frm, &enter);
    // A refused enter sends no drop, as with a real drag, and reports false.
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&frm, &drop);
    return true;
}

} // namespace

class TestDrop : public QObject {
    Q_OBJECT
private slots:
    void droppedPictureOpens();
    void droppedFileThatIsNoPictureIsRefused();
    void otherDropsAreIgnored_data();
    void otherDropsAreIgnored();
};

void TestDrop::droppedPictureOpens()
{
    TestEnvironment env;
    FrmMain frm;
    frm.startUp();
    // Starts a game, so the drop has a game in progress to end.
    frm.imgRandom_Click();
    // Writes the encoded 300×200 picture into the environment's directory and returns its path.
    const QString path = env.file(QStringLiteral("dropped.bmp"), EncodedPicture("BMP", QSize(300, 200)));
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(path)});
    QVERIFY(dragAndDrop(frm, mime));
    // It is read beside the window's thread and lands once read.
    QTRY_COMPARE_WITH_TIMEOUT(frm.picturesUnderWay, 0, 30000);
    QCOMPARE(frm.picturePath, path);
    QCOMPARE(frm.SourcePicture.size(), QSize(300, 200));
    // The game in progress ended, as with the open command.
    QVERIFY(!frm.session.clockRunning());
    QCOMPARE(frm.session.seconds(), qint64(0));
    QCOMPARE(frm.session.moves(), qint64(1));
    QCOMPARE(frm.PicObjectsBorder->size(), QSize(300, 200));
    // The drop opened the file with no file dialog.
    QVERIFY(env.platform().dialogCalls.isEmpty());
}

void TestDrop::droppedFileThatIsNoPictureIsRefused()
{
    TestEnvironment env;
    FrmMain frm;
    frm.startUp();
    const QString path = env.file(QStringLiteral("notes.jpg"), "not a picture");
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(path)});
    QVERIFY(dragAndDrop(frm, mime));
    QTRY_COMPARE_WITH_TIMEOUT(frm.picturesUnderWay, 0, 30000);
    // Exactly one message, and it names the file that could not be read.
    QCOMPARE(env.platform().messages.size(), 1);
    QVERIFY(env.platform().messages.constFirst().contains(QLatin1String("notes.jpg")));
    QVERIFY(frm.picturePath.isEmpty());
    // The source picture keeps its 800×600 size from before the drop.
    QCOMPARE(frm.SourcePicture.size(), QSize(800, 600));
}

void TestDrop::otherDropsAreIgnored_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("plain text") << "text";
    QTest::newRow("a web address") << "web";
    QTest::newRow("two files") << "two";
}

void TestDrop::otherDropsAreIgnored()
{
    QFETCH(QString, kind);
    TestEnvironment env;
    FrmMain frm;
    frm.startUp();
    const QString a = env.file(QStringLiteral("a.bmp"), EncodedPicture("BMP", QSize(100, 100)));
    const QString b = env.file(QStringLiteral("b.bmp"), EncodedPicture("BMP", QSize(100, 100)));
    QMimeData mime;
    // The text row carries a real picture path but is still refused, since only a single local
    // file URL is taken.
    if (kind == QLatin1String("text"))
        mime.setText(a);
    else if (kind == QLatin1String("web"))
        mime.setUrls({QUrl(QStringLiteral("https://www.tilvane.example/cat.jpg"))});
    else
        mime.setUrls({QUrl::fromLocalFile(a), QUrl::fromLocalFile(b)});
    // Each of these is refused at drag enter, so no drop is ever sent.
    QVERIFY(!dragAndDrop(frm, mime));
    QVERIFY(frm.picturePath.isEmpty());
    QVERIFY(env.platform().messages.isEmpty());
}

QTEST_MAIN(TestDrop)
#include "tst_drop.moc"
