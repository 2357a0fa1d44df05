// The board model on its own: layout arithmetic, the home test, the swap,
// fitting to height, the centring arithmetic and the background tiling.
#include "board/board.h"
#include "board/board_text.h"
#include "board/random_source.h"
#include "board/twips.h"
#include "main_window/background.h"

#include <QtTest>

namespace {

QImage picture(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb(x % 256, y % 256, (x * y) % 256));
    return image;
}

// Lays the board out as the main window does, with a window of the given
// inner height in pixels.
void layout(Board &board, int level, bool border, int windowHeight = 10000)
{
    board.setAllEnabled(false);
    board.setAllBorders(border);
    board.fitPicMain(twips::fromPixels(windowHeight), twips::fromPixels(10000));
    board.applyLevel(level);
    board.layoutTiles();
}

} // namespace

class TestBoard : public QObject {
    Q_OBJECT
private slots:
    void layoutPutsEveryTileHomeExactly_data();
    void layoutPutsEveryTileHomeExactly();
    void layoutLeavesTilesBeyondTheLevelAlone();
    void levelVisibility();
    void fitToWindow_data();
    void fitToWindow();
    void swapAndHomeTest();
    void tileShowsItsRegion();
    void halvingForCentring_data();
    void halvingForCentring();
    void backgroundTiling_data();
    void backgroundTiling();
    void drawsStayInRange();
};

void TestBoard::layoutPutsEveryTileHomeExactly_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<bool>("border");
    QTest::addColumn<QSize>("size");
    for (int level : {8, 15, 24})
        for (bool border : {false, true})
            for (QSize size : {QSize(800, 600), QSize(801, 599), QSize(1003, 77), QSize(64, 64)})
                QTest::addRow("level %d, border %d, %dx%d", level, int(border), size.width(), size.height())
                    << level << border << size;
}

void TestBoard::layoutPutsEveryTileHomeExactly()
{
    QFETCH(int, level);
    QFETCH(bool, border);
    QFETCH(QSize, size);
    Board board;
    board.assignPicture(picture(size.width(), size.height()));
    layout(board, level, border);

    const int n = board.gridSide();
    QCOMPARE(n * n, level + 1);
    for (int i = 0; i <= level; ++i) {
        const Tile &t = board.tiles[i];
        // Outer size: a whole number of pixels near the picture's n-th part.
        QCOMPARE(t.width(), twips::snapToPixel(size.width() * 15.0 / n));
        QCOMPARE(t.height(), twips::snapToPixel(size.height() * 15.0 / n));
        QCOMPARE(t.scaleWidth(), t.width() - (border ? 30 : 0));
        // Stepped by the inner size from the margin.
        QCOMPARE(t.left, t.scaleWidth() * (i % n) + 50);
        QCOMPARE(t.top, t.scaleHeight() * (i / n) + 50);
        QCOMPARE(board.cellOf(i), double(i));
        QVERIFY(board.isHome(i));
        QVERIFY(!t.enabled);
    }
    QCOMPARE(board.boardMargin, 50);
    QVERIFY(!board.shuffling);
}

void TestBoard::layoutLeavesTilesBeyondTheLevelAlone()
{
    Board board;
    board.assignPicture(picture(800, 600));
    layout(board, 8, false);
    for (int i = 9; i < Board::TileCount; ++i) {
        const Tile &t = board.tiles[i];
        QCOMPARE(t.left, float(120 + 1080 * (i % 5)));
        QCOMPARE(t.top, float(120 + 1080 * (i / 5)));
        QCOMPARE(t.width(), 1005.f);
        QCOMPARE(t.tag, QStringLiteral("255"));
        QVERIFY(!t.visible);
        QVERIFY(!t.enabled); // the disabling covers all 25
    }
}

void TestBoard::levelVisibility()
{
    Board board;
    board.assignPicture(picture(800, 600));
    auto visible = [&board] {
        QString s;
        for (const Tile &t : board.tiles)
            s += t.visible ? QLatin1Char('1') : QLatin1Char('0');
        return s;
    };
    layout(board, 24, false);
    QCOMPARE(visible(), QString(25, QLatin1Char('1')));
    // Normal straight after Hard (no caller does this) leaves 16..24 shown...
    layout(board, 15, false);
    QCOMPARE(visible(), QString(25, QLatin1Char('1')));
    // ...which is why Normal is always entered through Easy.
    layout(board, 8, false);
    layout(board, 15, false);
    QCOMPARE(visible(), QString(16, QLatin1Char('1')) + QString(9, QLatin1Char('0')));
}

void TestBoard::fitToWindow_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<int>("windowHeight");
    QTest::addColumn<QSize>("fitted");
    QTest::newRow("taller: scaled to the window's height") << QSize(1000, 1200) << 1080 << QSize(900, 1080);
    QTest::newRow("40 px taller") << QSize(800, 1120) << 1080 << QSize(771, 1080);
    QTest::newRow("exactly as tall: kept") << QSize(800, 1080) << 1080 << QSize(800, 1080);
    // The screen is 1920 wide: a panorama is fitted to its width too.
    QTest::newRow("exactly the screen's width: kept") << QSize(1920, 1000) << 1080 << QSize(1920, 1000);
    QTest::newRow("one pixel wider: to the screen's width") << QSize(1921, 1000) << 1080 << QSize(1920, 999);
    QTest::newRow("4000 x 600: to the screen's width") << QSize(4000, 600) << 1080 << QSize(1920, 288);
    QTest::newRow("12000 x 1000") << QSize(12000, 1000) << 1080 << QSize(1920, 160);
    QTest::newRow("taller, and wider once fitted to the height") << QSize(6000, 2000) << 1080 << QSize(1920, 640);
}

void TestBoard::fitToWindow()
{
    QFETCH(QSize, picture);
    QFETCH(int, windowHeight);
    QFETCH(QSize, fitted);
    Board board;
    board.assignPicture(::picture(picture.width(), picture.height()));
    board.fitPicMain(twips::fromPixels(windowHeight), twips::fromPixels(1920));
    QCOMPARE(board.picMainSurface().size(), fitted);
    QCOMPARE(board.picMainPicture().size(), picture); // the assigned picture stays
    // A second fit of the same picture to the same height gives the same.
    board.assignPicture(board.picMainPicture());
    board.fitPicMain(twips::fromPixels(windowHeight), twips::fromPixels(1920));
    QCOMPARE(board.picMainSurface().size(), fitted);
}

void TestBoard::swapAndHomeTest()
{
    Board board;
    board.assignPicture(picture(300, 300));
    layout(board, 8, true);
    QCOMPARE(BoardText(board), QStringLiteral("0* 1* 2* / 3* 4* 5* / 6* 7* 8*"));
    board.setAllEnabled(true);
    board.swapPositions(1, 5);
    QCOMPARE(BoardText(board), QStringLiteral("0 5 2 / 3 4 1 / 6 7 8"));
    QVERIFY(!board.isHome(1));
    QVERIFY(!board.isHome(5));
    QCOMPARE(board.cellOf(1), 5.0);
    board.swapPositions(5, 1);
    QVERIFY(board.isHome(1) && board.isHome(5));
    // A tile off the grid by a fraction of a twip is not home.
    board.tiles[2].left += 0.5f;
    QVERIFY(!board.isHome(2));
    QCOMPARE(BoardText(board), QStringLiteral("0 1 ? / 3 4 5 / 6 7 8"));
}

void TestBoard::tileShowsItsRegion()
{
    // Every tile shows the region of the picture at its home cell, stepped
    // by the inner size; repainting a home tile gives the same pixels.
    Board board;
    const QImage source = picture(300, 300);
    board.assignPicture(source);
    layout(board, 8, true);
    const Tile &t = board.tiles[4];
    const int sw = twips::toPixels(t.scaleWidth());
    QCOMPARE(sw, 98);
    const QImage expected = source.copy(sw, sw, sw, sw);
    QCOMPARE(board.tiles[4].surface().convertToFormat(QImage::Format_RGB32), expected);
    board.tiles[4].surface().fill(Qt::red); // as a number drawn over it
    board.repaintHomeTile(4);
    QCOMPARE(board.tiles[4].surface().convertToFormat(QImage::Format_RGB32), expected);
}

void TestBoard::halvingForCentring_data()
{
    QTest::addColumn<double>("difference");
    QTest::addColumn<long long>("half");
    QTest::newRow("-101") << -101.0 << -50LL;
    QTest::newRow("101") << 101.0 << 50LL;
    QTest::newRow("100.5 rounds to even 100") << 100.5 << 50LL;
    QTest::newRow("101.5 rounds to even 102") << 101.5 << 51LL;
    QTest::newRow("-102.5 rounds to even -102") << -102.5 << -51LL;
    QTest::newRow("-1") << -1.0 << 0LL;
}

void TestBoard::halvingForCentring()
{
    QFETCH(double, difference);
    QFETCH(long long, half);
    QCOMPARE(twips::halfRoundedTowardZero(difference), half);
}

void TestBoard::backgroundTiling_data()
{
    QTest::addColumn<QSize>("surface");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("rows");
    QTest::newRow("1920 x 1080") << QSize(1920, 1080) << 7 << 4;
    QTest::newRow("exactly two textures wide") << QSize(594, 100) << 3 << 1;
    QTest::newRow("8K, beyond 16-bit twips") << QSize(7680, 4320) << 26 << 15;
}

void TestBoard::backgroundTiling()
{
    QFETCH(QSize, surface);
    QFETCH(int, columns);
    QFETCH(int, rows);
    const auto places = BackgroundTilePlaces(twips::fromPixels(surface.width()), twips::fromPixels(surface.height()),
                                             twips::fromPixels(297), twips::fromPixels(297));
    QCOMPARE(int(places.size()), columns * rows);
    QCOMPARE(places.front(), QPoint(0, 0));
    QCOMPARE(places.back(), QPoint((columns - 1) * 297 * 15, (rows - 1) * 297 * 15));
    // The last copy reaches the far corner.
    QVERIFY((places.back().x() + 297 * 15) >= surface.width() * 15);
    QVERIFY((places.back().y() + 297 * 15) >= surface.height() * 15);
}

void TestBoard::drawsStayInRange()
{
    for (int level : {8, 15, 24}) {
        QCOMPARE(DrawTileIndex(0.0, level), 1);
        QCOMPARE(DrawTileIndex(std::nextafter(1.0, 0.0), level), level);
    }
    SystemRandomSource random;
    for (int i = 0; i < 10000; ++i) {
        random.reseedFromClock();
        const int k = DrawTileIndex(random.next(), 24);
        QVERIFY(k >= 1 && k <= 24);
    }
}

QTEST_GUILESS_MAIN(TestBoard)
#include "tst_board.moc"
