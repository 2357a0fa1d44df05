// Pictures in the formats of the installed image plugins, and pictures
// pasted from the clipboard, open like those of the open dialog.
#include "main_window/frm_main.h"
#include "main_window/mod_main.h"
#include "support/test_pictures.h"
#include "support/test_support.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPainter>
#include <QStandardPaths>
#include <QtTest>

namespace {

constexpr QRgb BackColour = QRgb(0xFFE0E0E0);

// 300 x 200: the left half fully transparent, the right half red.
QImage halfTransparent()
{
    // ARGB32 keeps the alpha channel through the PNG encoding, so the left half stays at alpha 0.
    QImage image(300, 200, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    // The temporary QPainter ends with this statement, so the painting is done before the image is
    // returned; red covers x 150 to 299, so (20,100) stays transparent and (280,100) is red.
    QPainter(&image).fillRect(150, 0, 150, 200, Qt::red);
    return image;
}

void pressCtrlV(FrmMain &frm, RecordingPlatform &platform)
{
    platform.keys.press(Platform::KeyControl);
    platform.keys.press(Platform::KeyV);
    // Both keys are held when the tick runs so it sees Ctrl+V; they are released after it so later
    // ticks do not run the command again.
    frm.TimerHotKey_Timer();
    platform.keys.releaseAll();
    // Ctrl+V's command runs once the tick has returned, and what it
    // pastes lands once it has been read beside the window's thread.
    QCoreApplication::processEvents();
    // Unlike a bare key press, this waits until no picture is still being read, so callers can
    // check the board right after.
    QTRY_COMPARE(frm.picturesUnderWay, 0);
}

void setClipboard(QMimeData *mime)
{
    QGuiApplication::clipboard()->setMimeData(mime);
}

// Opens path the way the row names: the open dialog, a drop, or Ctrl+V
// with the file copied.
void openBy(const QString &how, FrmMain &frm, RecordingPlatform &platform, const QString &path)
{
    if (how == QLatin1String("open")) {
        platform.dialogAnswers.enqueue(path);
        frm.imgOpen_Click();
        QTRY_COMPARE_WITH_TIMEOUT(frm.picturesUnderWay, 0, 30000);
    } else if (how == QLatin1String("drop")) {
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(path)});
        // The drop point is only a position inside the window; the enter and drop events both use
        // it.
        const QPoint at(400, 300);
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&frm, &enter);
        // The drop is only sent after the drag enter was accepted, as a widget takes drops only
        // after accepting the drag enter.
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&frm, &drop);
        QTRY_COMPARE_WITH_TIMEOUT(frm.picturesUnderWay, 0, 30000);
    } else {
        // Allocated on the heap because the clipboard takes ownership of the mime data given to
        // setMimeData.
        auto *mime = new QMimeData;
        mime->setUrls({QUrl::fromLocalFile(path)});
        setClipboard(mime);
        pressCtrlV(frm, platform);
    }
}

} // namespace

class TestPictureFormats : public QObject {
    Q_OBJECT
private slots:
    void dialogOffersEveryReadableFormat();
    void formats_data();
    void formats();
    void pastedPictureIsSavedAndReopened();
    void nothingUsableOnTheClipboard_data();
    void nothingUsableOnTheClipboard();
};

void TestPictureFormats::dialogOffersEveryReadableFormat()
{
    const QStringList filters = OpenDialogFilter().split(QStringLiteral(";;"));
    // Exactly two filters: the fixed list first, then one built from the readable formats.
    QCOMPARE(filters.size(), 2);
    QCOMPARE(filters[0], QStringLiteral("Images (*.bmp *.jpg *.jpeg *.ico *.gif)"));
    const QString allPictures = QCoreApplication::translate("OpenPicture", "All pictures (%1)");
    // Only the translated text up to and including "(" is compared, so the pattern list after it
    // may vary with the installed plugins.
    QVERIFY2(filters[1].startsWith(allPictures.left(allPictures.indexOf(QLatin1Char('(')) + 1)),
             qPrintable(filters[1]));
    // Each pattern must be followed by a space or ")", so "*.tif" is not counted as found inside
    // "*.tiff".
    for (const char *pattern : {"*.png", "*.webp", "*.tif", "*.tiff", "*.bmp", "*.jpg", "*.jpeg", "*.gif", "*.ico"})
        QVERIFY2(filters[1].contains(QLatin1String(pattern) + QLatin1Char(' '))
                     || filters[1].contains(QLatin1String(pattern) + QLatin1Char(')')),
                 pattern);
    // SVG must stay out of the list even when a plugin for it is installed.
    QVERIFY2(!filters[1].contains(QLatin1String("svg")), qPrintable(filters[1]));
}

void TestPictureFormats::formats_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<bool>("opens");

    // Encoded once so the renamed row and the damaged row use the same bytes; the damaged one
    // keeps only the first half.
    const QByteArray webp = EncodedPicture("WEBP", QSize(300, 200));
    const struct {
        const char *label, *name;
        QByteArray contents;
        bool opens;
    } files[] = {
        {"PNG", "shot.png", EncodedPicture("PNG", QSize(300, 200)), true},
        {"WebP", "saved.webp", webp, true},
        {"TIFF", "scan.tiff", EncodedPicture("TIFF", QSize(300, 200)), true},
        {"PNG with transparency", "clear.png", Encoded(halfTransparent(), "PNG"), true},
        // Read by content, not by name.
        {"WebP named .jpg", "saved.jpg", webp, true},
        {"damaged WebP", "cut.webp", webp.left(webp.size() / 2), false},
        {"SVG", "drawing.svg",
         "<svg xmlns='http://www.w3.org/2000/svg' width='300' height='200'><rect width='300' height='200'/></svg>",
         false},
    };
    // Three ways times seven files give 21 rows, named like "SVG by paste".
    for (const char *how : {"open", "drop", "paste"})
        for (const auto &f : files)
            // clang-format off
            QTest::addRow("%s by %s", f.label, how) << QString::fromLatin1(how) << QString::fromLatin1(f.name)
                                                    << f.contents << f.opens;
    // clang-format on
}

void TestPictureFormats::formats()
{
    QFETCH(QString, how);
    QFETCH(QString, name);
    QFETCH(QByteArray, contents);
    QFETCH(bool, opens);
    TestEnvironment env;
    FrmMain frm;
    StartPlaying(frm);
    const QString path = env.file(name, contents);

    openBy(how, frm, env.platform(), path);

    if (opens) {
        QVERIFY2(env.platform().messages.isEmpty(), qPrintable(env.platform().messages.join(QLatin1Char('\n'))));
        QCOMPARE(frm.picturePath, path);
        QCOMPARE(frm.SourcePicture.size(), QSize(300, 200));
        // The game in progress ended, as with any picture opened.
        QVERIFY(!frm.session.clockRunning());
        // The border object takes the picture's own size, 300 x 200 here.
        QCOMPARE(frm.PicObjectsBorder->size(), QSize(300, 200));
        // Transparent pixels show the board's back colour.
        QVERIFY(!frm.SourcePicture.hasAlphaChannel());
        if (name == QLatin1String("clear.png")) {
            // The board's back colour replaces the transparent left half; the red right half is
            // unchanged.
            QCOMPARE(frm.SourcePicture.pixel(20, 100), BackColour);
            QCOMPARE(frm.SourcePicture.pixel(280, 100), QColor(Qt::red).rgb());
        }
    } else {
        QCOMPARE(env.platform().messages.size(), 1);
        // A refused file gives exactly one message, and that message names the file.
        QVERIFY(env.platform().messages.constFirst().contains(name));
        QVERIFY(frm.picturePath.isEmpty());
        QVERIFY(frm.session.clockRunning());
        QVERIFY2(frm.session.seconds() >= 37,
                 qPrintable(QString::number(frm.session.seconds()))); // goes on, never back to 0
    }
}

// Picture data without a file (copied from a browser) is kept as a file
// of the user's data folder, replaced at each paste, and reopened at the
// next start like any last picture.
void TestPictureFormats::pastedPictureIsSavedAndReopened()
{
    TestEnvironment env;
    // Points the user data folder into the test directory, so PastedPicturePath lands there, as
    // the next check confirms.
    qputenv("XDG_DATA_HOME", QFile::encodeName(env.dir() + QStringLiteral("/data")));
    const QString saved = PastedPicturePath();
    QVERIFY2(saved.startsWith(env.dir()), qPrintable(saved));
    QVERIFY(saved.endsWith(QLatin1String("/pasted.png")));
    {
        FrmMain frm;
        StartPlaying(frm);
        // Two pastes in a row: the second replaces the saved file, so afterwards it holds 300 x
        // 200, not 320 x 240.
        for (const QSize size : {QSize(320, 240), QSize(300, 200)}) {
            auto *mime = new QMimeData;
            QImage picture(size, QImage::Format_RGB32);
            picture.fill(Qt::darkGreen);
            mime->setImageData(picture);
            // A web page's address with it is no file to open.
            mime->setUrls({QUrl(QStringLiteral("https://www.tilvane.example/cat.png"))});
            setClipboard(mime);
            pressCtrlV(frm, env.platform());
            QCOMPARE(frm.picturePath, saved);
            QCOMPARE(frm.SourcePicture.size(), size);
            QCOMPARE(QImage(saved).size(), size);
        }
        QVERIFY(!frm.session.clockRunning());
        QVERIFY(env.platform().messages.isEmpty());
        // Closing inside the block stores the settings before frm is destroyed; the check after
        // the block reads what was stored.
        QVERIFY(frm.close());
    }
    QVERIFY(env.storedSettings().contains(QStringLiteral("LastImage=") + saved));
    // The settings file is written by hand with OpenLastImage=1, so startUp reopens the saved path
    // without any paste.
    env.writeSettingsFile("[Settings]\nInstalled=1\n2.6=1\nOpenLastImage=1\nLastImage=" + saved.toUtf8() + "\n");
    FrmMain again;
    again.startUp();
    QCOMPARE(again.picturePath, saved);
    QCOMPARE(again.SourcePicture.size(), QSize(300, 200));
    qunsetenv("XDG_DATA_HOME");
}

void TestPictureFormats::nothingUsableOnTheClipboard_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("empty") << "empty";
    QTest::newRow("text") << "text";
    QTest::newRow("a web address") << "web";
}

void TestPictureFormats::nothingUsableOnTheClipboard()
{
    QFETCH(QString, kind);
    TestEnvironment env;
    qputenv("XDG_DATA_HOME", QFile::encodeName(env.dir() + QStringLiteral("/data")));
    FrmMain frm;
    StartPlaying(frm);
    // A real file's path copied as plain text must still not open as a picture.
    const QString a = env.file(QStringLiteral("a.png"), EncodedPicture("PNG", QSize(100, 100)));
    auto *mime = new QMimeData;
    // The "empty" row leaves the mime data with no content at all.
    if (kind == QLatin1String("text"))
        mime->setText(a);
    else if (kind == QLatin1String("web"))
        mime->setUrls({QUrl(QStringLiteral("https://www.tilvane.example/cat.jpg"))});
    setClipboard(mime);
    // Kept so the check can show the picture on the board did not change.
    const QSize before = frm.SourcePicture.size();

    pressCtrlV(frm, env.platform());

    QVERIFY(frm.picturePath.isEmpty());
    QCOMPARE(frm.SourcePicture.size(), before);
    QVERIFY(frm.session.clockRunning());
    QVERIFY2(frm.session.seconds() >= 37,
             qPrintable(QString::number(frm.session.seconds()))); // goes on, never back to 0
    QVERIFY(env.platform().messages.isEmpty());
    // Nothing may be written to the pasted picture's path when the clipboard held nothing usable.
    QVERIFY(!QFile::exists(PastedPicturePath()));
    qunsetenv("XDG_DATA_HOME");
}

QTEST_MAIN(TestPictureFormats)
#include "tst_picture_formats.moc"
