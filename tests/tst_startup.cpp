// Start-up and shutdown of the main window against a throw-away store.
#include "board/board_text.h"
#include "board/records.h"
#include "board/twips.h"
#include "main_window/frm_main.h"
#include "main_window/mod_main.h"
#include "main_window/tile_widget.h"
#include "pictures/picture_read_ahead.h"
#include "settings/settings_store.h"
#include "support/test_files.h"
#include "support/test_pictures.h"
#include "support/test_support.h"
#include "ui/background.h"
#include "ui/fonts.h"

#include <QLabel>
#include <QRawFont>
#include <QtTest>

#include <algorithm>

namespace {

// Key=value lines as env.storedSettings() reports them after a first start. The tests compare
// against this list in this order.
const QStringList FirstRunKeys = {
    QStringLiteral("2.6=1"),   QStringLiteral("Installed=1"),    QStringLiteral("Play Sound=1"),
    QStringLiteral("Trans=0"), QStringLiteral("TransValue=255"),
};

} // namespace

class TestStartup : public QObject {
    Q_OBJECT
private slots:
    void firstStart();
    void laterStartsWriteAndOpenNothing();
    void copiesStartedTogetherOpenThePageOnce();
    void newVersionOpensPageWithoutDefaults();
    void levelFromSettings_data();
    void levelFromSettings();
    void reopensLastPicture();
    void failedReopening_data();
    void failedReopening();
    void slowReopening_data();
    void slowReopening();
    void lastPictureReadBeforeTheWindow();
    void boardIsCentredOnTheScreen();
    void windowGivenAnotherSize();
    void shutdownStoresLastImage();
    void shippedFontCoversPersianAndLatin();
    void backgroundTiling_data();
    void backgroundTiling();
};

// Two copies started at the same moment on a fresh profile: each has read
// the file before the other wrote it, and only the first to record the
// version opens the page.
void TestStartup::copiesStartedTogetherOpenThePageOnce()
{
    TestEnvironment env;
    const QString version = QString::fromLatin1(FrmMain::VersionText);
    SettingsStore first(env.settingsFile(), SettingsStore::Backend::IniFile);
    SettingsStore second(env.settingsFile(), SettingsStore::Backend::IniFile);
    QVERIFY(first.read(version).isEmpty());
    QVERIFY(second.read(version).isEmpty());
    // Each pass makes its store the current one for the lifetime of one main window. That window
    // starts up and is destroyed before the next pass.
    for (SettingsStore *store : {&first, &second}) {
        CurrentSettingsStore current(*store);
        FrmMain frm;
        frm.startUp();
    }
    // Only one page is opened, although second.read(version) was empty above. The second copy
    // therefore does not decide from that earlier read.
    QCOMPARE(env.platform().openedUrls, QStringList{FrmMain::MakerPageAddress});
    QVERIFY(env.storedSettings().contains(version + QStringLiteral("=1")));
}

void TestStartup::firstStart()
{
    TestEnvironment env;
    FrmMain frm;
    frm.startUp();
    QCOMPARE(env.platform().openedUrls, QStringList{FrmMain::MakerPageAddress});
    QVERIFY(FrmMain::MakerPageAddress.contains(QLatin1String("/link/?target=Tilvane")));
    QCOMPARE(env.storedSettings(), FirstRunKeys);
    QCOMPARE(frm.level(), Level::Easy);
    QCOMPARE(frm.board.gridSide(), 3);
    // Easy gives a 3 x 3 board laid out in order, with no borders.
    QCOMPARE(BoardText(frm.board), QStringLiteral("0* 1* 2* / 3* 4* 5* / 6* 7* 8*"));
    QVERIFY(!frm.board.tiles[0].border());
    QCOMPARE(frm.windowTitle(), QStringLiteral("Tilvane 2.6"));
    // A fresh session reports one move and no running clock.
    QCOMPARE(frm.session.moves(), qint64(1));
    QVERIFY(!frm.session.clockRunning());
    QVERIFY(frm.picturePath.isEmpty());
    // With no picture path, the board shows the built-in 800 x 600 picture.
    QCOMPARE(frm.board.picMainSurface().size(), QSize(800, 600));
    QVERIFY(frm.isVisible());
}

void TestStartup::laterStartsWriteAndOpenNothing()
{
    TestEnvironment env;
    {
        // The first window is destroyed at the end of this scope. Any writes from its shutdown are
        // therefore already in the snapshot taken next.
        FrmMain first;
        first.startUp();
    }
    const QStringList before = env.storedSettings();
    env.platform().openedUrls.clear();
    FrmMain second;
    second.startUp();
    QVERIFY(env.platform().openedUrls.isEmpty());
    QCOMPARE(env.storedSettings(), before);
}

void TestStartup::newVersionOpensPageWithoutDefaults()
{
    TestEnvironment env;
    // A store from an older version, already installed. The version key is added, but no first-run
    // defaults are written.
    env.writeSettingsFile("[Settings]\nInstalled=1\n1.0=1\n");
    FrmMain frm;
    frm.startUp();
    QCOMPARE(env.platform().openedUrls.size(), 1);
    QCOMPARE(env.storedSettings(),
             (QStringList{QStringLiteral("1.0=1"), QStringLiteral("2.6=1"), QStringLiteral("Installed=1")}));
}

void TestStartup::levelFromSettings_data()
{
    QTest::addColumn<QByteArray>("level");
    QTest::addColumn<Level>("inPlay");
    QTest::addColumn<int>("visibleTiles");
    // Visible tiles are gridSide squared: 9, 16 or 25.
    QTest::newRow("Easy") << QByteArray("Easy") << Level::Easy << 9;
    QTest::newRow("Normal") << QByteArray("Normal") << Level::Normal << 16;
    QTest::newRow("Hard") << QByteArray("Hard") << Level::Hard << 25;
    QTest::newRow("absent") << QByteArray() << Level::Easy << 9;
    // The match is case-sensitive, so lower-case "normal" falls back to Easy.
    QTest::newRow("other text") << QByteArray("normal") << Level::Easy << 9;
}

void TestStartup::levelFromSettings()
{
    QFETCH(QByteArray, level);
    QFETCH(Level, inPlay);
    QFETCH(int, visibleTiles);
    TestEnvironment env;
    // A null level writes no Level line at all. This is how the "absent" row differs from a stored
    // empty value.
    env.writeSettingsFile("[Settings]\nInstalled=1\n2.6=1\n"
                          + (level.isNull() ? QByteArray() : "Level=" + level + "\n"));
    FrmMain frm;
    frm.startUp();
    QCOMPARE(frm.level(), inPlay);
    int visible = 0;
    // Counts visible tiles over the whole tile array, not just up to lastTile.
    for (const Tile &t : frm.board.tiles)
        visible += t.visible;
    QCOMPARE(visible, visibleTiles);
    for (int i = 0; i <= frm.board.lastTile; ++i)
        QVERIFY(frm.board.isHome(i));
}

void TestStartup::reopensLastPicture()
{
    TestEnvironment env;
    // The file name contains a space, which the LastImage line stores unquoted.
    const QString path = env.file(QStringLiteral("my picture.bmp"), EncodedPicture("BMP"));
    env.writeSettingsFile("[Settings]\nInstalled=1\n2.6=1\nOpenLastImage=1\nLastImage=" + path.toUtf8() + "\n");
    FrmMain frm;
    frm.startUp();
    QCOMPARE(frm.picturePath, path);
    QCOMPARE(frm.SourcePicture.size(), QSize(400, 300));
    QCOMPARE(frm.board.picMainSurface().size(), QSize(400, 300));
    QCOMPARE(frm.board.picMainSurface().pixel(5, 5), qRgb(10, 120, 200));
    QVERIFY(frm.PicObjectsBorder->isVisible());
    // The records know the picture by its content, as an opened one.
    QCOMPARE(frm.recordPicture(), RecordPicture::ContentKey(EncodedPicture("BMP")));
}

void TestStartup::failedReopening_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("missing file") << "missing";
    QTest::newRow("directory") << "directory";
#ifdef Q_OS_UNIX
    QTest::newRow("fifo") << "fifo";
    QTest::newRow("device") << "device";
#endif
    QTest::newRow("text file") << "text";
    QTest::newRow("truncated jpeg") << "truncated";
    QTest::newRow("header claims 30000 x 30000") << "huge";
    QTest::newRow("OpenLastImage not 1") << "switched off";
    QTest::newRow("OpenLastImage true") << "true";
}

void TestStartup::failedReopening()
{
    QFETCH(QString, kind);
    TestEnvironment env;
    QString path;
    // Only the last two kinds change this, to "0" or "true". Every other kind asks for reopening.
    QByteArray openLast = "1";
    if (kind == QLatin1String("missing")) {
        path = env.dir() + QStringLiteral("/gone.jpg");
    } else if (kind == QLatin1String("directory")) {
        path = env.dir() + QStringLiteral("/x.jpg");
        QDir().mkpath(path);
#ifdef Q_OS_UNIX
    } else if (kind == QLatin1String("fifo")) {
        path = env.dir() + QStringLiteral("/x.gif");
        QVERIFY(MakeNamedPipe(path));
    } else if (kind == QLatin1String("device")) {
        path = QStringLiteral("/dev/zero");
#endif
    } else if (kind == QLatin1String("text")) {
        path = env.file(QStringLiteral("notes.jpg"), "just some text\n");
    } else if (kind == QLatin1String("truncated")) {
        path = env.file(QStringLiteral("cut.jpg"), EncodedPicture("JPG").left(200));
    } else if (kind == QLatin1String("huge")) {
        path = env.file(QStringLiteral("huge.bmp"), BmpHeaderClaiming(30000, 30000));
    } else {
        path = env.file(QStringLiteral("fine.bmp"), EncodedPicture("BMP"));
        openLast = kind == QLatin1String("true") ? "true" : "0";
    }
    env.writeSettingsFile("[Settings]\nInstalled=1\n2.6=1\nOpenLastImage=" + openLast + "\nLastImage=" + path.toUtf8()
                          + "\n");
    FrmMain frm;
    frm.startUp();
    // Every failure leaves the board on the built-in 800 x 600 picture with no path.
    QVERIFY(frm.picturePath.isEmpty());
    QCOMPARE(frm.SourcePicture.size(), QSize(800, 600));
    QCOMPARE(frm.board.picMainSurface().size(), QSize(800, 600));
    // A picture that was to come back and did not is named, with the reason.
    if (openLast == "1") {
        QCOMPARE(env.platform().notices.size(), 1);
        const QString notice = env.platform().notices.constFirst();
        // The notice must name the path in native separators and contain the fixed Persian phrase.
        QVERIFY2(notice.contains(QDir::toNativeSeparators(path)) && notice.contains(QStringLiteral("دوباره باز نشد")),
                 qPrintable(notice));
    } else {
        QVERIFY(env.platform().notices.isEmpty());
    }
    frm.close();
    // QStringList::contains matches whole entries. After a failed reopening, close therefore
    // stores LastImage with an empty value.
    QVERIFY(env.storedSettings().contains(QStringLiteral("LastImage=")));
}

void TestStartup::slowReopening_data()
{
    QTest::addColumn<QString>("lands");
    QTest::addColumn<bool>("readable");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<QString>("stored");
    // Columns: when the held read is run, whether the file is a readable picture, whether the
    // window takes it, and whether shutdown stores the path ("path") or an empty value.
    QTest::newRow("never") << QStringLiteral("never") << true << false << QStringLiteral("path");
    QTest::newRow("before the first shuffle")
        << QStringLiteral("before shuffle") << true << true << QStringLiteral("path");
    QTest::newRow("after the first shuffle")
        << QStringLiteral("after shuffle") << true << false << QStringLiteral("path");
    // The read is released before any shuffle, but the file holds only text. Nothing is taken, and
    // shutdown stores an empty LastImage.
    QTest::newRow("late and unreadable") << QStringLiteral("before shuffle") << false << false << QString();
}

// The last picture lies on a mount that answers late or never: the window
// shows at once, its board left out until the picture lands or a moment has
// passed, then with the built-in picture; the last one takes its place
// only while no game has begun, and shutdown does not forget it for being
// slow.
void TestStartup::slowReopening()
{
    QFETCH(QString, lands);
    QFETCH(bool, readable);
    QFETCH(bool, taken);
    QFETCH(QString, stored);
    TestEnvironment env;
    const QString path = env.file(QStringLiteral("slow.bmp"), readable ? EncodedPicture("BMP") : QByteArray("text"));
    env.writeSettingsFile("[Settings]\nInstalled=1\n2.6=1\nOpenLastImage=1\nLastImage=" + path.toUtf8() + "\n");
    // The scripted platform queues work meant for beside the window's thread instead of running
    // it. heldWork then holds exactly the one picture read.
    env.platform().holdWorkBeside = true;
    FrmMain frm;
    frm.startUp();
    QVERIFY(frm.isVisible());
    QVERIFY(frm.picturePath.isEmpty());
    QCOMPARE(frm.SourcePicture.size(), QSize(800, 600));
    QCOMPARE(env.platform().heldWork.size(), 1);
    // The board stays hidden while the read is held. For "never", QTRY waits until it shows with
    // the built-in picture.
    QVERIFY(frm.PicObjectsBorder->isHidden());
    if (lands == QLatin1String("never"))
        QTRY_VERIFY(frm.PicObjectsBorder->isVisible());

    // Shuffling before the read is released starts a game, so the late picture is not taken.
    if (lands == QLatin1String("after shuffle"))
        frm.imgRandom_Click();
    if (lands != QLatin1String("never"))
        env.platform().heldWork.dequeue()();
    QCoreApplication::processEvents();
    QVERIFY(frm.PicObjectsBorder->isVisible());
    QCOMPARE(frm.picturePath, taken ? path : QString());
    QCOMPARE(frm.SourcePicture.size(), taken ? QSize(400, 300) : QSize(800, 600));
    QCOMPARE(frm.board.picMainSurface().size(), frm.SourcePicture.size());
    if (taken) {
        QCOMPARE(frm.board.picMainSurface().pixel(5, 5), qRgb(10, 120, 200));
        // 400 x 300 px at 15 twips per pixel gives 6000 x 4500 twips.
        QCOMPARE(frm.containerTwips().size(), QSizeF(6000, 4500));
    }

    frm.close();
    QCOMPARE(env.platform().endProcessCalls, 1);
    // The stored entry must be the exact path, or an exact empty value when the file was
    // unreadable. A picture that never landed keeps its path.
    QVERIFY2(env.storedSettings().contains(QStringLiteral("LastImage=") + (stored.isEmpty() ? QString() : path)),
             qPrintable(env.storedSettings().join(QLatin1Char(' '))));
}

// The program begins reading the last picture before it has a window: a
// JPEG's bytes, for the window to take once, as the file gives them; any
// other file is left to the window to read.
void TestStartup::lastPictureReadBeforeTheWindow()
{
    TestEnvironment env;
    // Noise, so that the file is megabytes long, as a photograph is.
    const QByteArray noise = RandomBytes(1600 * 1200 * 4, 7);
    const QByteArray jpeg =
        Encoded(QImage(reinterpret_cast<const uchar *>(noise.constData()), 1600, 1200, QImage::Format_RGB32), "JPEG");
    QVERIFY(jpeg.size() > (1 << 20));
    const QString path = env.file(QStringLiteral("photo.jpg"), jpeg + "appended after the picture");
    const QString bmp = env.file(QStringLiteral("picture.bmp"), EncodedPicture("BMP"));

    // A BMP still produces a read-ahead object, but it holds no bytes for that path.
    PictureReadAhead::start(bmp);
    std::shared_ptr<PictureReadAhead> readAhead = PictureReadAhead::take();
    QVERIFY(readAhead);
    QVERIFY(!readAhead->bytesFor(bmp));

    PictureReadAhead::start(path);
    readAhead = PictureReadAhead::take();
    QVERIFY(readAhead);
    // take() hands the read-ahead out once, and bytesFor hands its bytes out once.
    QVERIFY(!PictureReadAhead::take());
    QVERIFY(!readAhead->bytesFor(bmp));
    std::optional<QByteArray> bytes = readAhead->bytesFor(path);
    QVERIFY(bytes);
    // The appended text is not included: the bytes end where the JPEG ends.
    QCOMPARE(*bytes, jpeg);
    QVERIFY(!readAhead->bytesFor(path));

    // Those bytes are the picture, whatever has become of the file since.
    QVERIFY(QFile::remove(path));
    // The file is deleted first, so only the passed bytes can supply the picture.
    const BoardPictureRead read = ReadBoardPictureFor(BoardFit{6000, 9000, 1}, path, ContentKeyStart::Now, bytes);
    QVERIFY2(!read.picture.isNull(), qPrintable(read.why));
    // 1600 x 1200 scaled by a third gives 400 in height and 533.3 in width, kept as 533.
    QCOMPARE(read.picture.size(), QSize(533, 400));
    // The content key is computed from the JPEG without the appended tail.
    QCOMPARE(read.origin.contentKey.get(), RecordPicture::ContentKey(jpeg));

    // The window takes the reading begun for its last picture.
    const QString again = env.file(QStringLiteral("photo.jpg"), jpeg);
    env.writeSettingsFile("[Settings]\nInstalled=1\n2.6=1\nOpenLastImage=1\nLastImage=" + again.toUtf8() + "\n");
    // Started before the window is constructed. Constructing FrmMain takes it, so take() finds
    // nothing afterwards.
    PictureReadAhead::start(again);
    FrmMain frm;
    QVERIFY(!PictureReadAhead::take());
    frm.startUp();
    QTRY_COMPARE(frm.picturePath, again);
    // 1440 x 1080 is 0.9 of 1600 x 1200 on both axes, so the aspect ratio is kept.
    QCOMPARE(frm.SourcePicture.size(), QSize(1440, 1080));
}

void TestStartup::boardIsCentredOnTheScreen()
{
    TestEnvironment env;
    env.platform().screen = QRect(0, 0, 1921, 1080);
    FrmMain frm;
    frm.startUp();
    // (1921 - 800) px = 16815 twips; halved toward zero: 8407.
    QCOMPARE(frm.containerTwips(), QRectF(8407, 3600, 12000, 9000));
    // 8407 twips / 15 = 560.47, which gives 560 px, and 3600 / 15 = 240. The 12000 x 9000 twips
    // container is 800 x 600 px.
    QCOMPARE(frm.PicObjectsBorder->geometry(), QRect(560, 240, 800, 600));
}

void TestStartup::windowGivenAnotherSize()
{
    TestEnvironment env;
    FrmMain frm;
    frm.startUp();
    QVERIFY(frm.windowState().testFlag(Qt::WindowFullScreen));

    // Should a window manager give the window another size, the clock
    // follows the window and the background covers all of it.
    for (const QSize size : {QSize(1600, 900), QSize(2000, 1200)}) {
        frm.resize(size);
        // 145 twips (about 10 px) in from the right edge, 300 (20 px) up.
        QVERIFY(qAbs(size.width() - frm.lblTime->geometry().right() - 1 - 10) <= 1);
        QCOMPARE(frm.lblTime->y(), size.height() - 20);
        const QImage shown = frm.surface();
        frm.PaintBackground();
        // Repainting the background changes nothing, so the surface was already fully covered at
        // this size.
        QCOMPARE(shown, frm.surface());
    }
}

void TestStartup::shutdownStoresLastImage()
{
    TestEnvironment env;
    FrmMain frm;
    frm.startUp();
    // The path is set directly, without opening a picture. Shutdown stores whatever picturePath
    // holds.
    frm.picturePath = QStringLiteral("/pictures/cat.jpg");
    frm.close();
    // Closing the window ends the process through the platform exactly once.
    QCOMPARE(env.platform().endProcessCalls, 1);
    QVERIFY(env.storedSettings().contains(QStringLiteral("LastImage=/pictures/cat.jpg")));
    // The store is complete on disk, not only in memory.
    QFile file(env.settingsFile());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().contains("LastImage=/pictures/cat.jpg"));
}

// Whatever fonts the machine has, the windows' "Tahoma" is the font shipped
// inside the program, in both weights, with glyphs for the Persian captions.
void TestStartup::shippedFontCoversPersianAndLatin()
{
    const QStringList shipped = ShippedFontFamilies();
    QVERIFY2(shipped.size() >= 2, qPrintable(shipped.join(u',')));
    const QString persian =
        QStringLiteral("\u0633\u0637\u062D \u0645\u0628\u062A\u062F\u06CC \u06A9\u0627\u0631\u0627\u0646\u0647");
    for (bool bold : {false, true}) {
        const QFont font = TahomaFont(9, bold);
        // The family the font resolves to must be one of the shipped families, and the weight must
        // match what was asked.
        QVERIFY2(shipped.contains(QFontInfo(font).family()), qPrintable(QFontInfo(font).family()));
        QCOMPARE(QFontInfo(font).bold(), bold);
        const QRawFont latin = QRawFont::fromFont(font);
        QVERIFY(latin.supportsCharacter(u'C'));
        // The Persian letters come from one of the shipped families, not
        // from a system fallback.
        bool covered = false;
        for (const QString &family : shipped) {
            QFont f(font);
            f.setFamilies({family});
            const QRawFont raw = QRawFont::fromFont(f, QFontDatabase::Arabic);
            // The raw font must keep the shipped family name, so no substitute is counted. Every
            // non-space character of the caption must have a glyph.
            if (raw.isValid() && raw.familyName() == family
                && std::all_of(persian.begin(), persian.end(),
                               [&](QChar c) { return c.isSpace() || raw.supportsCharacter(c); }))
                covered = true;
        }
        QVERIFY(covered);
    }
}

void TestStartup::backgroundTiling_data()
{
    QTest::addColumn<QSize>("surface");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("rows");
    // Columns and rows come from dividing by a 297 px texture and rounding up: 1920 / 297 = 6.5
    // gives 7, and 1080 / 297 = 3.6 gives 4.
    QTest::newRow("1920 x 1080") << QSize(1920, 1080) << 7 << 4;
    // 594 is exactly 2 * 297, yet three columns are expected.
    QTest::newRow("exactly two textures wide") << QSize(594, 100) << 3 << 1;
    // 7680 px * 15 = 115200 twips, beyond the 16-bit range. 7680 / 297 = 25.9 gives 26 columns,
    // and 4320 / 297 = 14.5 gives 15 rows.
    QTest::newRow("8K, beyond 16-bit twips") << QSize(7680, 4320) << 26 << 15;
}

void TestStartup::backgroundTiling()
{
    QFETCH(QSize, surface);
    QFETCH(int, columns);
    QFETCH(int, rows);
    const auto places = BackgroundTilePlaces(twips::fromPixels(surface.width()), twips::fromPixels(surface.height()),
                                             twips::fromPixels(297), twips::fromPixels(297));
    QCOMPARE(int(places.size()), columns * rows);
    QCOMPARE(places.front(), QPoint(0, 0));
    // Places are in twips, at 297 * 15 twips per step, with the first copy at the origin.
    QCOMPARE(places.back(), QPoint((columns - 1) * 297 * 15, (rows - 1) * 297 * 15));
    // The last copy reaches the far corner.
    QVERIFY((places.back().x() + 297 * 15) >= surface.width() * 15);
    QVERIFY((places.back().y() + 297 * 15) >= surface.height() * 15);
}

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
