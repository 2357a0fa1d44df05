// Opening a picture from the toolbar: the dialog, the new picture on the
// board, the end of the game in progress, and refused files.
#include "board/board_text.h"
#include "board/random_source.h"
#include "main_window/frm_main.h"
#include "main_window/mod_main.h"
#include "main_window/picture_file.h"
#include "support/test_pictures.h"
#include "support/test_support.h"
#include "windows/frm_priview.h"

#include <QtTest>

#include <sys/stat.h>

namespace {

const QString Ordered = QStringLiteral("0* 1* 2* / 3* 4* 5* / 6* 7* 8*");
const QRgb Blue = qRgb(10, 120, 200);

bool surfaceShowsBackground(const FrmMain &frm)
{
    return frm.surface().pixel(2, 2) != QRgb(0xFF000000 | FrmMain::BackColour);
}

} // namespace

class TestOpen : public QObject {
    Q_OBJECT
private slots:
    void cancelLeavesTheGameButRecentresAndRepaints();
    void openingEndsTheGame();
    void openingClosesTheShownPreview();
    void pictureSizeAndPlace_data();
    void pictureSizeAndPlace();
    void picturesThatOpen_data();
    void picturesThatOpen();
    void refusedFilesChangeNothing_data();
    void refusedFilesChangeNothing();
    void largestPhotographOpens();
};

void TestOpen::cancelLeavesTheGameButRecentresAndRepaints()
{
    TestEnvironment env;
    env.platform().currentDir = env.dir();
    FrmMain frm;
    StartPlaying(frm);
    const QString board = BoardText(frm.board);
    frm.ClearSurface();
    QVERIFY(!surfaceShowsBackground(frm));
    // A smaller screen: the re-centring shows in the container's place.
    env.platform().screen = QRect(0, 0, 1200, 800);

    frm.imgOpen_Click();

    QCOMPARE(env.platform().dialogCalls.size(), 1);
    const RecordingPlatform::DialogCall call = env.platform().dialogCalls.first();
    QCOMPARE(call.owner, &frm);
    QCOMPARE(call.title, QStringLiteral("Open File"));
    QCOMPARE(call.directory, env.dir());
    QCOMPARE(call.filter, QStringLiteral("Images (*.bmp *.jpg *.jpeg *.ico *.gif)"));

    QCOMPARE(BoardText(frm.board), board);
    QVERIFY(frm.Timer1.isActive());
    QCOMPARE(frm.lblTimer.text(), QStringLiteral("37"));
    QCOMPARE(frm.txtClicks.text(), QStringLiteral("2"));
    QVERIFY(frm.lblImgPath.text().isEmpty());
    QCOMPARE(frm.containerTwips(), QRectF(3000, 1500, 12000, 9000));
    QVERIFY(surfaceShowsBackground(frm));
    QVERIFY(env.platform().messages.isEmpty());
}

void TestOpen::openingEndsTheGame()
{
    TestEnvironment env;
    const QString path = env.file(QStringLiteral("garden.bmp"), EncodedPicture("BMP"));
    FrmMain frm;
    StartPlaying(frm);
    env.platform().dialogAnswers.enqueue(path);

    frm.imgOpen_Click();

    QVERIFY(!frm.Timer1.isActive());
    QCOMPARE(frm.lblTimer.text(), QStringLiteral("0"));
    QCOMPARE(frm.txtClicks.text(), QStringLiteral("1"));
    QCOMPARE(BoardText(frm.board), Ordered);
    QVERIFY(!frm.completeWindow());
    for (QWidget *w : QApplication::topLevelWidgets())
        QVERIFY2(!(qobject_cast<FrmComplete *>(w) && w->isVisible()), "no completion window");
    QCOMPARE(frm.lblImgPath.text(), path);
    QCOMPARE(frm.Pic1.size(), QSize(400, 300));
    QCOMPARE(frm.Pic1.pixel(3, 3), Blue);
    QCOMPARE(frm.board.picMainSurface().size(), QSize(400, 300));
    QCOMPARE(frm.containerTwips(), QRectF(11400, 5850, 6000, 4500));
    QVERIFY(env.platform().messages.isEmpty());

    // The next game is played on the new picture, and shutdown stores it.
    frm.imgRandom_Click();
    QCOMPARE(frm.board.picMainSurface().size(), QSize(400, 300));
    frm.close();
    QVERIFY(env.storedSettings().contains(QStringLiteral("LastImage=") + path));
}

void TestOpen::openingClosesTheShownPreview()
{
    TestEnvironment env;
    const QString path = env.file(QStringLiteral("red.bmp"), EncodedPicture("BMP", QSize(600, 450), qRgb(255, 0, 0)));
    FrmMain frm;
    frm.startUp();
    frm.ImgThumbToolBar_Click();
    QPointer<FrmPriview> shown = frm.Priview();
    QVERIFY(shown->isVisible());
    QCOMPARE(frm.lblThumbMode.text(), QStringLiteral("1"));

    env.platform().dialogAnswers.enqueue(path);
    frm.imgOpen_Click();

    QVERIFY(env.platform().messages.isEmpty());
    QVERIFY(shown.isNull());
    QCOMPARE(frm.lblThumbMode.text(), QStringLiteral("0"));
    QVERIFY(frm.isPriviewLoaded());
    QVERIFY(!frm.Priview()->isVisible());

    frm.ImgThumbToolBar_Click();
    FrmPriview *preview = frm.Priview();
    QVERIFY(preview->isVisible());
    QCOMPARE(frm.lblThumbMode.text(), QStringLiteral("1"));
    QTRY_VERIFY(preview->isActiveWindow());
    QCOMPARE(preview->frameGeometry().size(), QSize(200, 150));
    QCOMPARE(preview->ImgThumb->picture().pixel(10, 10), qRgb(255, 0, 0));
}

void TestOpen::pictureSizeAndPlace_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QSize>("board");
    QTest::addColumn<QRectF>("container");
    // The window is 1080 pixels high: a taller picture is scaled to it.
    QTest::newRow("tall") << QSize(500, 2000) << QSize(270, 1080) << QRectF(12375, 0, 4050, 16200);
    QTest::newRow("exactly the window's height") << QSize(300, 1080) << QSize(300, 1080) << QRectF(12150, 0, 4500, 16200);
    // Only the height counts: a wide picture keeps its size and overflows
    // the screen on both sides.
    QTest::newRow("wide") << QSize(3000, 400) << QSize(3000, 400) << QRectF(-8100, 5100, 45000, 6000);
}

void TestOpen::pictureSizeAndPlace()
{
    QFETCH(QSize, picture);
    QFETCH(QSize, board);
    QFETCH(QRectF, container);
    TestEnvironment env;
    const QString path = env.file(QStringLiteral("p.bmp"), EncodedPicture("BMP", picture));
    FrmMain frm;
    frm.startUp();
    env.platform().dialogAnswers.enqueue(path);
    frm.imgOpen_Click();
    // A taller picture is kept at the size it shows.
    QCOMPARE(frm.Pic1Origin.fullSize, picture);
    QCOMPARE(frm.board.picMainSurface().size(), board);
    QCOMPARE(frm.containerTwips(), container);
    QCOMPARE(BoardText(frm.board), Ordered);
}

void TestOpen::picturesThatOpen_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("jpeg") << "a.jpeg" << EncodedPicture("JPG");
    QTest::newRow("icon") << "a.ico" << EncodedPicture("ICO", QSize(64, 48));
    // The content decides, not the name.
    QTest::newRow("png named .jpg") << "really a png.jpg" << EncodedPicture("PNG");
    QTest::newRow("bmp named .gif") << "a.gif" << EncodedPicture("BMP");
    QTest::newRow("spaces at both ends") << "  spaced.bmp " << EncodedPicture("BMP");
    // Longer than the 254 characters an old fixed buffer held.
    QTest::newRow("path over 254 characters") << QString(QStringLiteral("d/").repeated(60) + QString(140, QLatin1Char('n')) + QStringLiteral(".bmp"))
                                              << EncodedPicture("BMP");
}

void TestOpen::picturesThatOpen()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    TestEnvironment env;
    const QString path = env.file(name, bytes);
    FrmMain frm;
    frm.startUp();
    env.platform().dialogAnswers.enqueue(path);
    frm.imgOpen_Click();
    QVERIFY(env.platform().messages.isEmpty());
    QCOMPARE(frm.lblImgPath.text(), path);
    const QImage expected = QImage::fromData(bytes);
    QCOMPARE(frm.Pic1.size(), expected.size());
    QCOMPARE(frm.board.picMainSurface().size(), expected.size());
}

void TestOpen::refusedFilesChangeNothing_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("text named .jpg") << "text";
    QTest::newRow("truncated jpeg") << "truncated";
    QTest::newRow("empty file") << "empty";
    QTest::newRow("header claims 10001 x 10000") << "bomb";
    QTest::newRow("drawing named .jpg") << "svg";
    QTest::newRow("missing file") << "missing";
    QTest::newRow("directory") << "directory";
    QTest::newRow("fifo") << "fifo";
    QTest::newRow("device") << "device";
}

void TestOpen::refusedFilesChangeNothing()
{
    QFETCH(QString, kind);
    TestEnvironment env;
    QString path;
    if (kind == QLatin1String("text")) {
        path = env.file(QStringLiteral("notes.jpg"), "just some text\n");
    } else if (kind == QLatin1String("truncated")) {
        path = env.file(QStringLiteral("cut.jpg"), EncodedPicture("JPG").left(300));
    } else if (kind == QLatin1String("empty")) {
        path = env.file(QStringLiteral("empty.bmp"));
    } else if (kind == QLatin1String("bomb")) {
        path = env.file(QStringLiteral("bomb.bmp"), BmpHeaderClaiming(10001, 10000));
    } else if (kind == QLatin1String("svg")) {
        path = env.file(QStringLiteral("drawing.jpg"),
                        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"400\" height=\"300\">"
                        "<rect width=\"400\" height=\"300\" fill=\"red\"/></svg>");
    } else if (kind == QLatin1String("missing")) {
        path = env.dir() + QStringLiteral("/gone.jpg");
    } else if (kind == QLatin1String("directory")) {
        path = env.dir() + QStringLiteral("/folder.jpg");
        QDir().mkpath(path);
    } else if (kind == QLatin1String("fifo")) {
        // Nobody writes to it: reading it would wait for ever.
        path = env.dir() + QStringLiteral("/pipe.gif");
        QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else {
        path = QStringLiteral("/dev/zero");
    }
    FrmMain frm;
    StartPlaying(frm);
    frm.lblImgPath.setText(QStringLiteral("/earlier/picture.jpg"));
    frm.ImgThumbToolBar_Click();
    QPointer<FrmPriview> preview = frm.Priview();
    const QString board = BoardText(frm.board);

    env.platform().dialogAnswers.enqueue(path);
    frm.imgOpen_Click();

    QCOMPARE(env.platform().messages.size(), 1);
    const QString message = env.platform().messages.first();
    QVERIFY2(message.contains(path), qPrintable(message));
    QVERIFY2(message.contains(QLatin1String("could not be opened as a picture")), qPrintable(message));
    QCOMPARE(BoardText(frm.board), board);
    QVERIFY(frm.Timer1.isActive());
    QCOMPARE(frm.lblTimer.text(), QStringLiteral("37"));
    QCOMPARE(frm.txtClicks.text(), QStringLiteral("2"));
    QCOMPARE(frm.lblImgPath.text(), QStringLiteral("/earlier/picture.jpg"));
    QCOMPARE(frm.Pic1.size(), QSize(800, 600));
    QCOMPARE(frm.board.picMainSurface().size(), QSize(800, 600));
    QVERIFY(preview && preview->isVisible());
    QCOMPARE(frm.lblThumbMode.text(), QStringLiteral("1"));
}

void TestOpen::largestPhotographOpens()
{
    TestEnvironment env;
    // 100 megapixels, decoded to 400 MB: more than Qt's default allows.
    QImage photo(10000, 10000, QImage::Format_RGB32);
    photo.fill(Blue);
    const QString path = env.dir() + QStringLiteral("/large.jpg");
    QVERIFY(photo.save(path, "JPG", 50));
    photo = QImage();
    FrmMain frm;
    frm.startUp();
    env.platform().dialogAnswers.enqueue(path);
    frm.imgOpen_Click();
    QVERIFY(env.platform().messages.isEmpty());
    QCOMPARE(frm.Pic1Origin.fullSize, QSize(10000, 10000));
    QCOMPARE(frm.Pic1.size(), QSize(1080, 1080));
    QCOMPARE(frm.board.picMainSurface().size(), QSize(1080, 1080));
    QCOMPARE(BoardText(frm.board), Ordered);
}

QTEST_MAIN(TestOpen)
#include "tst_open.moc"
