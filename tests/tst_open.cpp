// Opening a picture from the toolbar: the dialog, the new picture on the
// board, the end of the game in progress, and refused files.
#include "board/board_text.h"
#include "board/random_source.h"
#include "main_window/frm_main.h"
#include "main_window/mod_main.h"
#include "pictures/picture_file.h"
#include "support/test_files.h"
#include "support/test_pictures.h"
#include "support/test_support.h"
#include "windows/frm_preview.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QtEndian>
#include <QtTest>

namespace {

// The board text every test here expects right after a picture opens.
const QString Ordered = QStringLiteral("0* 1* 2* / 3* 4* 5* / 6* 7* 8*");
const QRgb Blue = qRgb(10, 120, 200);

// True when pixel (2, 2) differs from the opaque BackColour. ClearSurface makes it false, and it
// comes back true after a repaint.
bool surfaceShowsBackground(const FrmMain &frm)
{
    return frm.surface().pixel(2, 2) != QRgb(0xFF000000 | FrmMain::BackColour);
}

const QRgb Red = qRgb(220, 20, 30);
// The colour expected where a picture is transparent.
const QRgb Back = qRgb(0xE0, 0xE0, 0xE0);

// Red above, blue below, so a picture upside down shows.
QImage redOverBlue(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Blue);
    for (int y = 0; y < size.height() / 2; ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, Red);
    return image;
}

// A BMP stored top row first, as many programs write them: the header's
// height is negative.
QByteArray topDownBmp(const QImage &image, int bits)
{
    // Each row is padded to a multiple of 4 bytes. At width 61, 24 bits gives 183 bytes, padded to
    // 184; 32 bits gives 244, with no padding.
    const int rowBytes = (image.width() * bits + 31) / 32 * 4;
    // The 14-byte file header followed by the 40-byte info header. Compression stays 0, which
    // means none.
    QByteArray b(54, '\0');
    b[0] = 'B';
    b[1] = 'M';
    put32le(b, 2, quint32(54 + rowBytes * image.height()));
    put32le(b, 10, 54);
    put32le(b, 14, 40);
    put32le(b, 18, quint32(image.width()));
    // A negative height tells readers that the rows run from the top down.
    put32le(b, 22, quint32(-image.height()));
    put16le(b, 26, 1);
    put16le(b, 28, quint32(bits));
    for (int y = 0; y < image.height(); ++y) {
        QByteArray row(rowBytes, '\0');
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            // 3 bytes a pixel at 24 bits and 4 at 32, where the fourth byte stays zero.
            const int at = x * bits / 8;
            row[at] = char(qBlue(p));
            row[at + 1] = char(qGreen(p));
            row[at + 2] = char(qRed(p));
        }
        b += row;
    }
    return b;
}

// An icon file with the sizes given, the largest last as a PNG entry, each
// entry in its own colour.
QByteArray multiSizeIcon()
{
    QList<QByteArray> entries;
    const QList<int> sides = {16, 32, 48, 256};
    for (int side : sides) {
        QImage image(side, side, QImage::Format_ARGB32);
        image.fill(side == 256 ? Blue : Red);
        if (side == 256) {
            entries << Encoded(image, "PNG");
        } else {
            const QByteArray single = Encoded(image, "ICO");
            // Qt's single-entry icon stores its image offset at byte 18 (6 header bytes plus 12
            // into the entry). Taking the bytes from there keeps only the image data.
            entries << single.mid(qFromLittleEndian<quint32>(single.constData() + 18));
        }
    }
    QByteArray b(6, '\0');
    put16le(b, 2, 1);
    put16le(b, 4, quint32(entries.size()));
    // The first image starts after the 6-byte header and the 16-byte entries: 6 + 16 × 4 = 70.
    quint32 at = quint32(6 + 16 * entries.size());
    for (int i = 0; i < entries.size(); ++i) {
        QByteArray entry(16, '\0');
        entry[0] = char(sides[i] & 0xff); // 0 stands for 256
        entry[1] = char(sides[i] & 0xff);
        put16le(entry, 4, 1);
        put16le(entry, 6, 32);
        put32le(entry, 8, quint32(entries[i].size()));
        put32le(entry, 12, at);
        at += quint32(entries[i].size());
        b += entry;
    }
    for (const QByteArray &entry : entries)
        b += entry;
    return b;
}

// A picture red on its left half and transparent on its right.
QByteArray halfTransparentGif(QSize size)
{
    // A 128-colour table where only colour 0 is set, to red. The rest stay zero.
    QByteArray colours(128 * 3, '\0');
    colours[0] = char(qRed(Red));
    colours[1] = char(qGreen(Red));
    colours[2] = char(qBlue(Red));
    QByteArray indices;
    for (int i = 0; i < size.width() * size.height(); ++i)
        indices += char(i % size.width() < size.width() / 2 ? 0 : 1);
    // colour 1 is transparent
    return Gif128(size, colours, QByteArray("\x21\xF9\x04\x01\x00\x00\x01\x00", 8), indices);
}

// Red on the left half and fully transparent on the right, encoded as an icon by Qt.
QByteArray halfTransparentIcon(QSize size)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width() / 2; ++x)
            image.setPixel(x, y, Red);
    return Encoded(image, "ICO");
}

// Opens path by the open command or by dropping it on the window; what is
// read beside the window's thread may still be on its way.
void openBy(const QString &how, FrmMain &frm, RecordingPlatform &platform, const QString &path)
{
    // Anything but "open" is treated as a drop. The drag enter comes first, as the window system
    // would send it.
    if (how == QLatin1String("open")) {
        platform.dialogAnswers.enqueue(path);
        frm.imgOpen_Click();
        return;
    }
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(path)});
    const QPoint at(400, 300);
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&frm, &enter);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&frm, &drop);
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
    void picturesAsAViewerShowsThem_data();
    void picturesAsAViewerShowsThem();
    void gameGoesOnWhileThePictureIsRead_data();
    void gameGoesOnWhileThePictureIsRead();
    void laterCommandWins_data();
    void laterCommandWins();
};

void TestOpen::cancelLeavesTheGameButRecentresAndRepaints()
{
    // Nothing is queued as the dialog's answer, so the dialog gives none: a cancel.
    TestEnvironment env;
    // Set so that the directory the dialog receives can be checked.
    env.platform().currentDir = env.dir();
    FrmMain frm;
    StartPlaying(frm);
    const QString board = BoardText(frm.board);
    frm.ClearSurface();
    QVERIFY(!surfaceShowsBackground(frm));
    // A smaller screen: the re-centring shows in the container's place.
    env.platform().screen = QRect(0, 0, 1200, 800);

    frm.imgOpen_Click();
    // Even a cancelled open is awaited until no picture is still being read.
    QTRY_COMPARE_WITH_TIMEOUT(frm.picturesUnderWay, 0, 30000);

    QCOMPARE(env.platform().dialogCalls.size(), 1);
    const RecordingPlatform::DialogCall call = env.platform().dialogCalls.first();
    QCOMPARE(call.owner, &frm);
    QCOMPARE(call.title, QStringLiteral("Open File"));
    QCOMPARE(call.directory, env.dir());
    // The first filter is the dialog's default.
    QCOMPARE(call.filter.split(QStringLiteral(";;")).constFirst(),
             QStringLiteral("Images (*.bmp *.jpg *.jpeg *.ico *.gif)"));

    QCOMPARE(BoardText(frm.board), board);
    QVERIFY(frm.session.clockRunning());
    QVERIFY2(frm.session.seconds() >= 37,
             qPrintable(QString::number(frm.session.seconds()))); // goes on, never back to 0
    QCOMPARE(frm.session.moves(), qint64(2));
    QVERIFY(frm.picturePath.isEmpty());
    // At 15 twips a pixel this is an 800×600 container at (200, 100) pixels, centred on the
    // 1200×800 screen: (1200−800)/2 = 200 and (800−600)/2 = 100.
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
    QTRY_COMPARE_WITH_TIMEOUT(frm.picturesUnderWay, 0, 30000);

    // Opening a picture stops the clock and resets it, leaves the move counter at 1, and orders
    // the board, with no completion window.
    QVERIFY(!frm.session.clockRunning());
    QCOMPARE(frm.session.seconds(), qint64(0));
    QCOMPARE(frm.session.moves(), qint64(1));
    QCOMPARE(BoardText(frm.board), Ordered);
    QVERIFY(!frm.completeWindow());
    for (QWidget *w : QApplication::topLevelWidgets())
        QVERIFY2(!(qobject_cast<FrmComplete *>(w) && w->isVisible()), "no completion window");
    QCOMPARE(frm.picturePath, path);
    QCOMPARE(frm.SourcePicture.size(), QSize(400, 300));
    QCOMPARE(frm.SourcePicture.pixel(3, 3), Blue);
    QCOMPARE(frm.board.picMainSurface().size(), QSize(400, 300));
    // A 400×300 picture centred on a 1920×1080 screen: x = (1920−400)/2 = 760 and y = (1080−300)/2
    // = 390 pixels, times 15 gives 11400 and 5850 twips.
    QCOMPARE(frm.containerTwips(), QRectF(11400, 5850, 6000, 4500));
    QVERIFY(env.platform().messages.isEmpty());

    // The next game is played on the new picture, and shutdown stores it.
    frm.imgRandom_Click();
    // A shuffle after the open keeps playing on the new picture's size.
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
    // Held in a QPointer so the test can see whether the open destroyed this preview.
    QPointer<FrmPreview> shown = frm.Preview();
    QVERIFY(shown->isVisible());
    QCOMPARE(frm.previewShown, true);

    env.platform().dialogAnswers.enqueue(path);
    frm.imgOpen_Click();
    QTRY_COMPARE_WITH_TIMEOUT(frm.picturesUnderWay, 0, 30000);

    QVERIFY(env.platform().messages.isEmpty());
    // The shown preview was destroyed, and a new hidden one is loaded for the new picture.
    QVERIFY(shown.isNull());
    QCOMPARE(frm.previewShown, false);
    QVERIFY(frm.isPreviewLoaded());
    QVERIFY(!frm.Preview()->isVisible());

    frm.ImgThumbToolBar_Click();
    FrmPreview *preview = frm.Preview();
    QVERIFY(preview->isVisible());
    QCOMPARE(frm.previewShown, true);
    QTRY_VERIFY(preview->isActiveWindow());
    // The new preview frame is 200×150 for the 600×450 picture.
    QCOMPARE(preview->frameGeometry().size(), QSize(200, 150));
    QCOMPARE(preview->ImgThumb->picture().pixel(10, 10), qRgb(255, 0, 0));
}

void TestOpen::pictureSizeAndPlace_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QSize>("board");
    QTest::addColumn<QRectF>("container");
    // The window is 1080 pixels high: a taller picture is scaled to it.
    // clang-format off
    QTest::newRow("tall") << QSize(500, 2000) << QSize(270, 1080) << QRectF(12375, 0, 4050, 16200);
    QTest::newRow("exactly the window's height") << QSize(300, 1080) << QSize(300, 1080) << QRectF(12150, 0, 4500, 16200);
    // The screen is 1920 pixels wide: a wider picture is scaled to its
    // width, so every tile stays on the screen.
    QTest::newRow("exactly the screen's width") << QSize(1920, 400) << QSize(1920, 400) << QRectF(0, 5100, 28800, 6000);
    // 1000 × 1920 / 1921 is about 999.5, which gives 999. The exact offset is (1080−999)/2 = 40.5
    // pixels, 607.5 twips, expected here as 607.
    QTest::newRow("one pixel wider") << QSize(1921, 1000) << QSize(1920, 999) << QRectF(0, 607, 28800, 14985);
    // 600 × 1920 / 4000 = 288, and y = (1080−288)/2 = 396 pixels, which is 5940 twips.
    QTest::newRow("4000 x 600") << QSize(4000, 600) << QSize(1920, 288) << QRectF(0, 5940, 28800, 4320);
    // clang-format on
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
    QTRY_COMPARE_WITH_TIMEOUT(frm.picturesUnderWay, 0, 30000);
    // A taller picture is kept at the size it shows.
    QCOMPARE(frm.SourcePictureOrigin.fullSize, picture);
    QCOMPARE(frm.board.picMainSurface().size(), board);
    QCOMPARE(frm.containerTwips(), container);
    QCOMPARE(BoardText(frm.board), Ordered);
}

void TestOpen::picturesThatOpen_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    // clang-format off
    QTest::newRow("jpeg") << "a.jpeg" << EncodedPicture("JPG");
    QTest::newRow("icon") << "a.ico" << EncodedPicture("ICO", QSize(64, 48));
    // The content decides, not the name.
    QTest::newRow("png named .jpg") << "really a png.jpg" << EncodedPicture("PNG");
    QTest::newRow("bmp named .gif") << "a.gif" << EncodedPicture("BMP");
    QTest::newRow("spaces at both ends") << "  spaced.bmp " << EncodedPicture("BMP");
    // Longer than the 254 characters an old fixed buffer held.
    QTest::newRow("path over 254 characters") << QString(QStringLiteral("d/").repeated(60) + QString(140, QLatin1Char('n')) + QStringLiteral(".bmp"))
                                              << EncodedPicture("BMP");
    // clang-format on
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
    QTRY_COMPARE_WITH_TIMEOUT(frm.picturesUnderWay, 0, 30000);
    QVERIFY(env.platform().messages.isEmpty());
    QCOMPARE(frm.picturePath, path);
    // The expected size comes from decoding the same bytes, so the check does not depend on the
    // file name.
    const QImage expected = QImage::fromData(bytes);
    QCOMPARE(frm.SourcePicture.size(), expected.size());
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
    // A sparse file: the zeros take no room on the disk.
    QTest::newRow("jpeg without its end, then 600 MB of zeros") << "endless";
}

void TestOpen::refusedFilesChangeNothing()
{
    QFETCH(QString, kind);
    TestEnvironment env;
    QString path;
    // Each kind builds a different path. Most are files written into the test directory.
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
    } else if (kind == QLatin1String("endless")) {
        QByteArray jpeg = EncodedPicture("JPG");
        // A JPEG ends with the FF D9 end-of-image marker. Dropping it leaves a file with no end.
        QVERIFY(jpeg.endsWith("\xff\xd9"));
        path = env.file(QStringLiteral("endless.jpg"), jpeg.chopped(2));
        // 600 << 20 bytes is 600 MiB.
        QVERIFY(QFile::resize(path, qint64(600) << 20));
    } else if (kind == QLatin1String("fifo")) {
        // Nobody writes to it: reading it would wait for ever.
        path = env.dir() + QStringLiteral("/pipe.gif");
        if (!HasNamedPipes())
            QSKIP("this system has no named pipes in its file system");
        QVERIFY(MakeNamedPipe(path));
    } else {
        // The device case.
        path = QStringLiteral("/dev/zero");
    }
    FrmMain frm;
    StartPlaying(frm);
    // Set directly, so the test can see that a refused file leaves it alone.
    frm.picturePath = QStringLiteral("/earlier/picture.jpg");
    // A preview is shown before the open, so the test can see that a refused file leaves it open.
    frm.ImgThumbToolBar_Click();
    QPointer<FrmPreview> preview = frm.Preview();
    const QString board = BoardText(frm.board);

    env.platform().dialogAnswers.enqueue(path);
    frm.imgOpen_Click();
    QTRY_COMPARE_WITH_TIMEOUT(frm.picturesUnderWay, 0, 30000);

    // Exactly one message, which names the path and holds the fixed phrase checked next.
    QCOMPARE(env.platform().messages.size(), 1);
    const QString message = env.platform().messages.first();
    QVERIFY2(message.contains(path), qPrintable(message));
    QVERIFY2(message.contains(QStringLiteral("به‌عنوان تصویر باز نشد")), qPrintable(message));
    QCOMPARE(BoardText(frm.board), board);
    QVERIFY(frm.session.clockRunning());
    QVERIFY2(frm.session.seconds() >= 37,
             qPrintable(QString::number(frm.session.seconds()))); // goes on, never back to 0
    QCOMPARE(frm.session.moves(), qint64(2));
    QCOMPARE(frm.picturePath, QStringLiteral("/earlier/picture.jpg"));
    // The size of the picture in play before the open.
    QCOMPARE(frm.SourcePicture.size(), QSize(800, 600));
    QCOMPARE(frm.board.picMainSurface().size(), QSize(800, 600));
    QVERIFY(preview && preview->isVisible());
    QCOMPARE(frm.previewShown, true);
}

void TestOpen::largestPhotographOpens()
{
    TestEnvironment env;
    // 100 megapixels, decoded to 400 MB: more than Qt's default allows.
    QImage photo(10000, 10000, QImage::Format_RGB32);
    photo.fill(Blue);
    const QString path = env.dir() + QStringLiteral("/large.jpg");
    QVERIFY(photo.save(path, "JPG", 50));
    // The test's copy is released before opening, so it does not stay in memory while the program
    // decodes its own.
    photo = QImage();
    FrmMain frm;
    frm.startUp();
    env.platform().dialogAnswers.enqueue(path);
    frm.imgOpen_Click();
    QTRY_COMPARE_WITH_TIMEOUT(frm.picturesUnderWay, 0, 30000);
    QVERIFY(env.platform().messages.isEmpty());
    QCOMPARE(frm.SourcePictureOrigin.fullSize, QSize(10000, 10000));
    // Scaled to the 1080-pixel height and kept square.
    QCOMPARE(frm.SourcePicture.size(), QSize(1080, 1080));
    QCOMPARE(frm.board.picMainSurface().size(), QSize(1080, 1080));
    QCOMPARE(BoardText(frm.board), Ordered);
}

void TestOpen::picturesAsAViewerShowsThem_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QSize>("size");
    // Two places of the picture and the colour each must show.
    QTest::addColumn<QPoint>("first");
    QTest::addColumn<QRgb>("firstColour");
    QTest::addColumn<QPoint>("second");
    QTest::addColumn<QRgb>("secondColour");
    // 61 × 3 = 183 bytes a row at 24 bits, so each row carries one byte of padding.
    const QSize bmp(61, 40); // odd width: rows are padded
    // clang-format off
    QTest::newRow("top-down 24-bit bmp") << "td24.bmp" << topDownBmp(redOverBlue(bmp), 24) << bmp << QPoint(30, 2)
                                         << Red << QPoint(30, 37) << Blue;
    QTest::newRow("top-down 32-bit bmp") << "td32.bmp" << topDownBmp(redOverBlue(bmp), 32) << bmp << QPoint(30, 2)
                                         << Red << QPoint(30, 37) << Blue;
    // The smaller entries are red and the 256 one is blue, so blue at both points shows that the
    // largest entry was used.
    QTest::newRow("icon of four sizes, 256 last as png") << "multi.ico" << multiSizeIcon() << QSize(256, 256)
                                                         << QPoint(5, 5) << Blue << QPoint(250, 250) << Blue;
    // Transparent pixels show the board's back colour, not black.
    QTest::newRow("transparent gif") << "t.gif" << halfTransparentGif(QSize(40, 30)) << QSize(40, 30)
                                     << QPoint(5, 5) << Red << QPoint(35, 25) << Back;
    QTest::newRow("transparent icon") << "t.ico" << halfTransparentIcon(QSize(48, 48)) << QSize(48, 48)
                                      << QPoint(5, 5) << Red << QPoint(40, 40) << Back;
    // clang-format on
}

void TestOpen::picturesAsAViewerShowsThem()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QSize, size);
    QFETCH(QPoint, first);
    QFETCH(QRgb, firstColour);
    QFETCH(QPoint, second);
    QFETCH(QRgb, secondColour);
    TestEnvironment env;
    const QString path = env.file(name, bytes);
    FrmMain frm;
    frm.startUp();
    env.platform().dialogAnswers.enqueue(path);
    frm.imgOpen_Click();
    QTRY_COMPARE_WITH_TIMEOUT(frm.picturesUnderWay, 0, 30000);
    QVERIFY2(env.platform().messages.isEmpty(), qPrintable(env.platform().messages.value(0)));
    QCOMPARE(frm.picturePath, path);
    const QImage &shown = frm.board.picMainSurface();
    QCOMPARE(shown.size(), size);
    QCOMPARE(QColor(shown.pixel(first)), QColor(firstColour));
    QCOMPARE(QColor(shown.pixel(second)), QColor(secondColour));
    // The tiles show it so too.
    QCOMPARE(QColor(frm.board.tiles[0].surface().pixel(2, 2)), QColor(shown.pixel(2, 2)));
}

void TestOpen::gameGoesOnWhileThePictureIsRead_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("open command") << "open";
    QTest::newRow("drop") << "drop";
}

// The file is read beside the window's thread: until it has been read the
// game is as it was and goes on; then the picture lands as at once before.
void TestOpen::gameGoesOnWhileThePictureIsRead()
{
    QFETCH(QString, how);
    TestEnvironment env;
    const QString path = env.file(QStringLiteral("garden.bmp"), EncodedPicture("BMP"));
    FrmMain frm;
    StartPlaying(frm);
    // Reads meant to run beside the window's thread are kept in heldWork until the test runs them.
    env.platform().holdWorkBeside = true;
    openBy(how, frm, env.platform(), path);

    QCOMPARE(env.platform().heldWork.size(), 1);
    QCOMPARE(frm.picturesUnderWay, 1);
    QVERIFY(frm.picturePath.isEmpty());
    QVERIFY(frm.session.clockRunning());
    QCOMPARE(frm.SourcePicture.size(), QSize(800, 600));
    // The clock still advances while the read waits.
    frm.session.tick();
    QCOMPARE(frm.session.seconds(), qint64(38));

    // Runs the held read. QTRY then waits until its result has reached the window.
    env.platform().heldWork.dequeue()();
    QTRY_COMPARE_WITH_TIMEOUT(frm.picturesUnderWay, 0, 30000);
    QVERIFY(env.platform().messages.isEmpty());
    QCOMPARE(frm.picturePath, path);
    QCOMPARE(frm.SourcePicture.size(), QSize(400, 300));
    QCOMPARE(BoardText(frm.board), Ordered);
    QVERIFY(!frm.session.clockRunning());
    QCOMPARE(frm.containerTwips(), QRectF(11400, 5850, 6000, 4500));
    // Shutdown writes the newly opened path as LastImage.
    QVERIFY(frm.close());
    QVERIFY(env.storedSettings().contains(QStringLiteral("LastImage=") + path));
}

void TestOpen::laterCommandWins_data()
{
    QTest::addColumn<QString>("later");
    QTest::addColumn<bool>("firstIsAPicture");
    QTest::newRow("another open") << "open" << true;
    QTest::newRow("a drop") << "drop" << true;
    QTest::newRow("a paste") << "paste" << true;
    QTest::newRow("a shuffle") << "shuffle" << true;
    QTest::newRow("a refused file, then a shuffle") << "shuffle" << false;
}

// A picture still being read gives way to what the player did after it,
// even when it is read last: it lands nowhere and says nothing.
void TestOpen::laterCommandWins()
{
    QFETCH(QString, later);
    QFETCH(bool, firstIsAPicture);
    TestEnvironment env;
    const QString first = env.file(QStringLiteral("first.bmp"),
                                   firstIsAPicture ? EncodedPicture("BMP", QSize(320, 240)) : QByteArray("no picture"));
    const QString second = env.file(QStringLiteral("second.bmp"), EncodedPicture("BMP", QSize(300, 200)));
    FrmMain frm;
    StartPlaying(frm);
    env.platform().holdWorkBeside = true;
    openBy(QStringLiteral("open"), frm, env.platform(), first);
    QCOMPARE(env.platform().heldWork.size(), 1);

    // A shuffle acts at once. A paste is awaited until its picture is in place. Another open or a
    // drop is held as a second read.
    if (later == QLatin1String("shuffle")) {
        frm.imgRandom_Click();
    } else if (later == QLatin1String("paste")) {
        // The clipboard takes ownership of the mime data.
        auto *mime = new QMimeData;
        mime->setUrls({QUrl::fromLocalFile(second)});
        QGuiApplication::clipboard()->setMimeData(mime);
        frm.PastePicture();
        QTRY_COMPARE_WITH_TIMEOUT(frm.picturePath, second, 30000);
    } else {
        openBy(later, frm, env.platform(), second);
        QCOMPARE(env.platform().heldWork.size(), 2);
        // The later one is read first.
        env.platform().heldWork.takeLast()();
        QTRY_COMPARE_WITH_TIMEOUT(frm.picturePath, second, 30000);
    }
    // Captured after the later command's effect, so the late first read has to leave the board
    // exactly as it is.
    const QString board = BoardText(frm.board);
    // Runs the first read, the oldest held one, last.
    env.platform().heldWork.dequeue()();
    QTRY_COMPARE_WITH_TIMEOUT(frm.picturesUnderWay, 0, 30000);

    QVERIFY(env.platform().messages.isEmpty());
    QCOMPARE(BoardText(frm.board), board);
    // After a shuffle, the game goes on with the picture it had: 800×600, no path and the clock
    // running.
    if (later == QLatin1String("shuffle")) {
        QVERIFY(frm.picturePath.isEmpty());
        QCOMPARE(frm.SourcePicture.size(), QSize(800, 600));
        QVERIFY(frm.session.clockRunning());
    } else {
        QCOMPARE(frm.picturePath, second);
        QCOMPARE(frm.SourcePicture.size(), QSize(300, 200));
    }
}

QTEST_MAIN(TestOpen)
#include "tst_open.moc"
