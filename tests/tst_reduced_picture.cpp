// A picture taller than the window is read straight at the size the board
// shows it: the board, its place and its look are those of the full picture
// fitted to the window's height, and a later change of the window's height
// reads the picture again for the new fit.
#include "board/board_text.h"
#include "board/records.h"
#include "board/twips.h"
#include "main_window/frm_main.h"
#include "main_window/mod_main.h"
#include "main_window/tile_widget.h"
#include "pictures/picture_file.h"
#include "settings/settings_store.h"
#include "support/completion_watch.h"
#include "support/test_pictures.h"
#include "support/test_support.h"

#include <QImageWriter>
#include <QPainter>
#include <QtTest>

namespace {

constexpr double MaxDifference = 8;

// Detail everywhere, so that a wrong region or a soft copy shows.
QImage detailedPicture(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient gradient(0, 0, size.width(), size.height());
    gradient.setColorAt(0, QColor(200, 30, 30));
    gradient.setColorAt(1, QColor(20, 60, 220));
    p.fillRect(image.rect(), gradient);
    p.setPen(QPen(Qt::white, std::max(2, size.height() / 100)));
    for (int i = 1; i < 8; ++i)
        p.drawEllipse(QPointF(size.width() / 2.0, size.height() / 2.0), size.width() * i / 16.0,
                      size.height() * i / 16.0);
    return image;
}

QString savePicture(const TestEnvironment &env, const QString &name, const QImage &image,
                    QImageIOHandler::Transformations turn = QImageIOHandler::TransformationNone)
{
    const QString path = env.dir() + QLatin1Char('/') + name;
    QImageWriter writer(path);
    writer.setQuality(95);
    writer.setTransformation(turn);
    if (!writer.write(image))
        qWarning() << writer.errorString();
    return path;
}

// The board the full picture gives: decoded at full size, then fitted.
QImage fullSizeBoard(const QString &path, double windowHeightTwips)
{
    Board board;
    board.assignPicture(ReadPictureFile(path));
    board.fitPicMain(windowHeightTwips, twips::fromPixels(1920));
    return board.picMainSurface();
}

void setWindowHeight(FrmMain &frm, int height)
{
    frm.setWindowState(Qt::WindowNoState);
    frm.setGeometry(0, 0, 1920, height);
    QTRY_COMPARE(frm.height(), height);
}

} // namespace

class TestReducedPicture : public QObject {
    Q_OBJECT
private slots:
    void boardIsTheFullPicturesBoard_data();
    void boardIsTheFullPicturesBoard();
    void laterWindowHeightsGetTheirOwnFit();
    void fileGoneOrReplacedKeepsThePicture_data();
    void fileGoneOrReplacedKeepsThePicture();
    void growingWindowRefitsFromMemory_data();
    void growingWindowRefitsFromMemory();
    void panoramaIsSolvedByClicks();
};

void TestReducedPicture::boardIsTheFullPicturesBoard_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("stored");
    QTest::addColumn<int>("turn");
    QTest::addColumn<QSize>("board");
    QTest::newRow("photograph") << QStringLiteral("p.jpg") << QSize(6000, 4000) << 0 << QSize(1620, 1080);
    QTest::newRow("tall") << QStringLiteral("t.jpg") << QSize(500, 2000) << 0 << QSize(270, 1080);
    QTest::newRow("odd proportions") << QStringLiteral("o.jpg") << QSize(1899, 1087) << 0 << QSize(1887, 1080);
    QTest::newRow("wider than the screen") << QStringLiteral("w.jpg") << QSize(6000, 900) << 0 << QSize(1920, 288);
    QTest::newRow("turned by its file") << QStringLiteral("r.jpg") << QSize(2000, 500)
                                        << int(QImageIOHandler::TransformationRotate90) << QSize(270, 1080);
    QTest::newRow("no reduced decoding") << QStringLiteral("b.bmp") << QSize(3000, 2000) << 0 << QSize(1620, 1080);
    QTest::newRow("not taller") << QStringLiteral("n.jpg") << QSize(900, 1080) << 0 << QSize(900, 1080);
}

void TestReducedPicture::boardIsTheFullPicturesBoard()
{
    QFETCH(QString, name);
    QFETCH(QSize, stored);
    QFETCH(int, turn);
    QFETCH(QSize, board);
    TestEnvironment env;
    const QString path = savePicture(env, name, detailedPicture(stored), QImageIOHandler::Transformations(turn));
    FrmMain frm;
    frm.startUp();
    env.platform().dialogAnswers.enqueue(path);
    frm.imgOpen_Click();
    QTRY_COMPARE_WITH_TIMEOUT(frm.picturesUnderWay, 0, 30000);
    QVERIFY(env.platform().messages.isEmpty());
    QCOMPARE(frm.picturePath, path);

    const QImage expected = fullSizeBoard(path, frm.scaleHeightTwips());
    QCOMPARE(expected.size(), board);
    QCOMPARE(frm.board.picMainSurface().size(), board);
    QCOMPARE(frm.board.picMainWidth(), float(board.width() * 15));
    QCOMPARE(frm.board.picMainHeight(), float(board.height() * 15));
    QCOMPARE(BoardText(frm.board), QStringLiteral("0* 1* 2* / 3* 4* 5* / 6* 7* 8*"));
    // The same picture: a reduced decode differs from a fitted full one by
    // a few levels at its thin lines; another picture or region, by tens.
    const double difference = MeanDifference(frm.board.picMainSurface(), expected);
    QVERIFY2(difference < MaxDifference, qPrintable(QString::number(difference)));
    // No more pixels kept than the board shows.
    QVERIFY(frm.SourcePicture.height() <= board.height());
}

void TestReducedPicture::laterWindowHeightsGetTheirOwnFit()
{
    TestEnvironment env;
    const QString path = savePicture(env, QStringLiteral("tall.jpg"), detailedPicture(QSize(500, 2000)));
    FrmMain frm;
    frm.startUp();
    env.platform().dialogAnswers.enqueue(path);
    frm.imgOpen_Click();
    QTRY_COMPARE_WITH_TIMEOUT(frm.picturesUnderWay, 0, 30000);
    QCOMPARE(frm.board.picMainSurface().size(), QSize(270, 1080));

    struct Step {
        int windowHeight;
        bool shuffle; // else a change of level lays the board out
        QSize board;
    };
    const Step steps[] = {
        {600, true, QSize(150, 600)},
        {1500, true, QSize(375, 1500)},  // read again, not blown up from a smaller copy
        {2400, false, QSize(500, 2000)}, // not taller: its full size
        {1080, false, QSize(270, 1080)},
    };
    for (const Step &step : steps) {
        setWindowHeight(frm, step.windowHeight);
        if (step.shuffle)
            frm.imgRandom_Click();
        else
            frm.setLevel(frm.level() == Level::Easy ? Level::Normal : Level::Easy);
        const QImage expected = fullSizeBoard(path, frm.scaleHeightTwips());
        QCOMPARE(frm.board.picMainSurface().size(), step.board);
        QCOMPARE(expected.size(), step.board);
        // Read again for each fit: never blown up from a smaller copy, nor
        // more pixels kept than the board shows.
        QCOMPARE(frm.SourcePicture.size(), step.board);
        const double difference = MeanDifference(frm.board.picMainSurface(), expected);
        QVERIFY2(difference < MaxDifference,
                 qPrintable(QStringLiteral("window %1: %2").arg(step.windowHeight).arg(difference)));
    }
}

void TestReducedPicture::fileGoneOrReplacedKeepsThePicture_data()
{
    QTest::addColumn<bool>("replaced");
    QTest::newRow("gone") << false;
    QTest::newRow("replaced by another picture") << true;
}

void TestReducedPicture::fileGoneOrReplacedKeepsThePicture()
{
    QFETCH(bool, replaced);
    TestEnvironment env;
    const QString path = savePicture(env, QStringLiteral("tall.jpg"), detailedPicture(QSize(500, 2000)));
    FrmMain frm;
    frm.startUp();
    env.platform().dialogAnswers.enqueue(path);
    frm.imgOpen_Click();
    QTRY_COMPARE_WITH_TIMEOUT(frm.picturesUnderWay, 0, 30000);
    const QImage shown = frm.board.picMainSurface();
    QVERIFY(QFile::remove(path));
    if (replaced)
        savePicture(env, QStringLiteral("tall.jpg"), detailedPicture(QSize(2000, 4000)));

    setWindowHeight(frm, 540);
    frm.imgRandom_Click();
    // Fitted from the picture in play: its proportions, the new height.
    QCOMPARE(frm.board.picMainSurface().size(), QSize(135, 540));
    const double difference = MeanDifference(frm.board.picMainSurface(),
                                             shown.scaled(135, 540, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    QVERIFY2(difference < MaxDifference, qPrintable(QString::number(difference)));
    QCOMPARE(frm.picturePath, path);
}

void TestReducedPicture::growingWindowRefitsFromMemory_data()
{
    QTest::addColumn<bool>("reopened"); // else opened from the toolbar
    QTest::addColumn<bool>("replaced"); // the file replaced on disk before the grow
    QTest::newRow("reopened at start-up") << true << false;
    QTest::newRow("opened, then replaced by a picture of the same size") << false << true;
    QTest::newRow("reopened, then replaced by a picture of the same size") << true << true;
}

void TestReducedPicture::growingWindowRefitsFromMemory()
{
    QFETCH(bool, reopened);
    QFETCH(bool, replaced);
    TestEnvironment env;
    const QImage original = detailedPicture(QSize(500, 2000));
    const QString path = savePicture(env, QStringLiteral("tall.jpg"), original);
    const QString firstCopy = savePicture(env, QStringLiteral("first.jpg"), original);
    env.platform().screen = QRect(0, 0, 1920, 540);
    if (reopened) {
        WriteSetting(QString::fromLatin1(SettingKey::OpenLastImage), QStringLiteral("1"));
        WriteSetting(QString::fromLatin1(SettingKey::LastImage), path);
    }
    FrmMain frm;
    frm.startUp();
    if (!reopened) {
        // The window settles at the screen's height before the picture is
        // read for it: the picture lands only once events are handled.
        setWindowHeight(frm, 540);
        env.platform().dialogAnswers.enqueue(path);
        frm.imgOpen_Click();
        QTRY_COMPARE_WITH_TIMEOUT(frm.picturesUnderWay, 0, 30000);
    }
    QCOMPARE(frm.picturePath, path);
    QCOMPARE(frm.board.picMainSurface().size(), QSize(135, 540));
    QCOMPARE(frm.SourcePicture.size(), QSize(135, 540));
    if (replaced) {
        QImage other = detailedPicture(QSize(500, 2000)).mirrored(true, true);
        other.invertPixels();
        QVERIFY(QFile::remove(path));
        savePicture(env, QStringLiteral("tall.jpg"), other);
    }

    setWindowHeight(frm, 1080);
    frm.imgRandom_Click();
    // Decoded again for the new height from what was read at the start, at
    // the full picture's quality, never blown up from the smaller copy.
    QCOMPARE(frm.board.picMainSurface().size(), QSize(270, 1080));
    QCOMPARE(frm.SourcePicture.size(), QSize(270, 1080));
    const QImage expected = fullSizeBoard(firstCopy, frm.scaleHeightTwips());
    const double difference = MeanDifference(frm.board.picMainSurface(), expected);
    QVERIFY2(difference < MaxDifference, qPrintable(QString::number(difference)));
    // Still the picture first read, for its records too.
    QFile first(firstCopy);
    QVERIFY(first.open(QIODevice::ReadOnly));
    QCOMPARE(frm.recordPicture(), RecordPicture::ContentKey(first.readAll()));
}

// A panorama is fitted to the screen's width, so every tile can be reached
// and the game finished by clicks.
void TestReducedPicture::panoramaIsSolvedByClicks()
{
    TestEnvironment env;
    const QString path = savePicture(env, QStringLiteral("panorama.jpg"), detailedPicture(QSize(4000, 600)));
    FrmMain frm;
    std::deque<double> draws;
    for (int i = 0; i < 34; ++i)
        draws.push_back(std::fmod(0.37 + i * 0.618, 1.0));
    frm.setRandomSource(std::make_unique<ScriptedRandomSource>(draws));
    frm.startUp();
    env.platform().dialogAnswers.enqueue(path);
    frm.imgOpen_Click();
    QTRY_COMPARE_WITH_TIMEOUT(frm.picturesUnderWay, 0, 30000);
    QCOMPARE(frm.board.picMainSurface().size(), QSize(1920, 288));
    frm.imgRandom_Click();
    QVERIFY(BoardText(frm.board).contains(QLatin1Char(' ')));

    // Where a click on the tile lands: on the screen, and on the board
    // container that clips the tiles.
    const auto onScreen = [&frm](int index) {
        const QWidget *tile = frm.PicObjects[index];
        const QPoint centre = tile->mapTo(&frm, tile->rect().center());
        return QRect(0, 0, 1920, 1080).contains(centre) && frm.PicObjectsBorder->geometry().contains(centre);
    };
    CompletionWatch watch(frm);
    const int last = frm.board.lastTile;
    for (int cell = 0; cell <= last; ++cell) {
        int standing = -1;
        for (int i = 0; i <= last; ++i)
            if (frm.board.cellOf(i) == cell)
                standing = i;
        QVERIFY(standing >= 0);
        if (standing == cell)
            continue;
        QVERIFY2(onScreen(cell) && onScreen(standing), "a tile lies off the screen");
        QTest::mouseClick(frm.PicObjects[cell], Qt::LeftButton);
        QTest::mouseClick(frm.PicObjects[standing], Qt::LeftButton);
    }
    QCOMPARE(watch.seen.size(), 1);
    for (int i = 0; i <= last; ++i)
        QVERIFY(frm.board.isHome(i));
}

QTEST_MAIN(TestReducedPicture)
#include "tst_reduced_picture.moc"
