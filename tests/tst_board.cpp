// The board model on its own: layout arithmetic, the home test, the swap,
// fitting to height and the centring arithmetic.
#include "board/board.h"
#include "board/board_text.h"
#include "board/game.h"
#include "board/game_state.h"
#include "board/random_source.h"
#include "board/twips.h"

#include <QtTest>

namespace {

// Builds a test picture in which red follows x and green follows y, each modulo 256, and blue
// follows their product. Regions cut at different offsets therefore differ, so a pixel comparison
// catches a tile showing the wrong part. RGB32 is also the format that tile surfaces are converted
// to before they are compared.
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
    // Disabling every tile first gives the state that BoardText prints with a star on each tile
    // right after a layout. The tests that shuffle enable the tiles again afterwards.
    board.setAllEnabled(false);
    board.setAllBorders(border);
    // The screen width is also 10000 pixels here. The fitting cases keep any picture that already
    // fits, so every picture in these tests keeps its own size, and the expected tile sizes are
    // worked out from that size.
    board.fitPicMain(twips::fromPixels(windowHeight), twips::fromPixels(10000));
    board.applyLevel(level);
    board.layoutTiles();
}

// Lays the board out as the main window does on a screen of the given
// size in pixels, which the window covers.
void layoutOn(Board &board, int level, bool border, QSize screen)
{
    board.setAllEnabled(false);
    board.setAllBorders(border);
    // Unlike layout, both height and width come from the screen. A panorama wider than the screen
    // is therefore narrowed: in the Hard refit row, 3000x800 on a 1280-wide screen becomes
    // 1280x341.
    board.fitPicMain(twips::fromPixels(screen.height()), twips::fromPixels(screen.width()));
    board.applyLevel(level);
    board.layoutTiles();
}

// The draws that make the shuffle swap the given pairs ("1,2 3,4").
std::deque<double> drawsFor(const QString &pairs, int level)
{
    // Each index k becomes the midpoint of its slice, (k - 0.5) / level, well inside the range
    // that DrawTileIndex maps to k. For index 2 at Easy, 1.5 / 8 = 0.1875, and 0.1875 * 8 + 1 =
    // 2.5 truncates to 2. Draws are queued in text order: the first index of a pair, then the
    // second.
    std::deque<double> draws;
    for (const QString &pair : pairs.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        for (const QString &index : pair.split(QLatin1Char(',')))
            draws.push_back((index.toInt() - 0.5) / level);
    return draws;
}

// A game as the shuffle leaves it: laid out, every tile unlocked, then the
// given pairs swapped (the rest of the seventeen swap tile 1 with itself).
void startGame(Board &board, Game &game, int level, const QString &pairs)
{
    // A 300-pixel square picture gives 100-pixel tiles at Easy, and
    // solvedBoardShowsTheCleanPicture relies on that when it checks positions 1500 twips apart.
    board.assignPicture(picture(300, 300));
    layout(board, level, true);
    board.setAllEnabled(true);
    // Set before shuffle so the shuffle's swaps lock nothing, even where a tile lands home. The
    // shuffle test finds the flag still set after shuffle returns, and moves finds it cleared once
    // clicks have been taken.
    board.shuffling = true;
    // The appended " 1,1" supplies the draws for the swaps beyond the scripted pairs. With an
    // empty pairs string, as in one moves row, the shuffle changes nothing.
    ScriptedRandomSource random(drawsFor(pairs + QStringLiteral(" 1,1"), level));
    game.shuffle(random, level);
}

// The player's clicks, one tile index each ("1 2 5 5"), as the main window
// passes them on; the outcome of every swap.
QList<MoveOutcome> click(Game &game, std::optional<int> &pending, const QString &clicks)
{
    // Only completed pairs produce an outcome. A lone first click or a refused click adds nothing,
    // so "1 2 5" yields one outcome and leaves 5 in pending.
    QList<MoveOutcome> outcomes;
    for (const QString &text : clicks.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const int k = text.toInt();
        // takeClick refuses a click on a locked tile. A refused click neither selects nor
        // completes a pair, which is how a pending selection survives a click on a locked tile.
        if (!game.takeClick(k))
            continue;
        // The first accepted click is held in pending, which the caller owns. A selection can
        // therefore carry over between calls, as refitKeepsTheGame does across a screen change.
        if (!pending) {
            pending = k;
            continue;
        }
        // A pair may name the same tile twice, and move is still called; this is how a home tile
        // gets locked by clicking it twice.
        outcomes << game.move(*pending, k);
        pending.reset();
    }
    return outcomes;
}

} // namespace

// Each private slot is a Qt Test function. A slot with the _data suffix fills the table whose rows
// the slot of the same name then runs once each, reading the columns through QFETCH.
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
    void tileShowsItsRegion_data();
    void tileShowsItsRegion();
    void halvingForCentring_data();
    void halvingForCentring();
    void drawsStayInRange();
    void shuffle_data();
    void shuffle();
    void shuffleFromTheSystemSource();
    void moves_data();
    void moves();
    void solvedBoardShowsTheCleanPicture();
    void refitKeepsTheGame_data();
    void refitKeepsTheGame();
    void refitOfAnOrderedBoardIsALayout();
    void stateTextRoundTrips_data();
    void stateTextRoundTrips();
    void damagedStateTextIsRefused_data();
    void damagedStateTextIsRefused();
};

void TestBoard::layoutPutsEveryTileHomeExactly_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<bool>("border");
    QTest::addColumn<QSize>("size");    // the picture, in pixels
    QTest::addColumn<qreal>("density"); // device pixels per pixel
    QTest::addColumn<QSize>("outer");   // a tile's outer size, in pixels
    // The outer size is the picture's n-th part rounded to whole pixels; the
    // border takes one pixel from each side, and the tiles step by the rest.
    QTest::newRow("Easy 800x600") << 8 << false << QSize(800, 600) << 1.0 << QSize(267, 200);
    QTest::newRow("Easy 800x600, bordered") << 8 << true << QSize(800, 600) << 1.0 << QSize(267, 200);
    // Normal is 4x4: 801 / 4 = 200.25 rounds to 200 and 599 / 4 = 149.75 rounds to 150, so both
    // odd sizes land on whole pixels.
    QTest::newRow("Normal 801x599") << 15 << false << QSize(801, 599) << 1.0 << QSize(200, 150);
    QTest::newRow("Normal 801x599, bordered") << 15 << true << QSize(801, 599) << 1.0 << QSize(200, 150);
    // Hard is 5x5: 1003 / 5 = 200.6 rounds to 201 and 77 / 5 = 15.4 rounds to 15. Bordered, the
    // inner tile is only 13 pixels high.
    QTest::newRow("Hard 1003x77, bordered") << 24 << true << QSize(1003, 77) << 1.0 << QSize(201, 15);
    QTest::newRow("Hard 64x64") << 24 << false << QSize(64, 64) << 1.0 << QSize(13, 13);
    QTest::newRow("Easy 64x64, bordered") << 8 << true << QSize(64, 64) << 1.0 << QSize(21, 21);
    // At density 2 the source is 1600x1200 device pixels, yet the outer size is still worked out
    // from 800x600 pixels. The surface check then expects 396x296 device pixels for the bordered
    // inner size of 198x148.
    QTest::newRow("Normal 800x600, bordered, density 2") << 15 << true << QSize(800, 600) << 2.0 << QSize(200, 150);
    QTest::newRow("Hard 801x599, density 2") << 24 << false << QSize(801, 599) << 2.0 << QSize(160, 120);
    // The source is 1003 * 1.5 = 1504.5 by 77 * 1.5 = 115.5 before qRound. The outer size comes
    // from the pixel size: 334.33 rounds to 334 and 25.67 rounds to 26.
    QTest::newRow("Easy 1003x77, density 1.5") << 8 << false << QSize(1003, 77) << 1.5 << QSize(334, 26);
}

void TestBoard::layoutPutsEveryTileHomeExactly()
{
    QFETCH(int, level);
    QFETCH(bool, border);
    QFETCH(QSize, size);
    QFETCH(qreal, density);
    QFETCH(QSize, outer);
    Board board;
    board.setDevicePixelRatio(density);
    // The source is built at the device size and tagged with the ratio, so its size in pixels is
    // again the row's size.
    QImage source = picture(qRound(size.width() * density), qRound(size.height() * density));
    source.setDevicePixelRatio(density);
    board.assignPicture(source);
    layout(board, level, border);

    const int n = board.gridSide();
    QCOMPARE(n * n, level + 1);
    // Tiles are sized by the outer size but stepped by the inner one, because the border pixels of
    // neighbouring tiles overlap.
    const QSize inner = outer - (border ? QSize(2, 2) : QSize(0, 0));
    for (int i = 0; i <= level; ++i) {
        const Tile &t = board.tiles[i];
        // A pixel is 15 twips throughout, so an outer width of 267 pixels gives 4005 twips.
        QCOMPARE(t.width(), float(outer.width() * 15));
        QCOMPARE(t.height(), float(outer.height() * 15));
        QCOMPARE(t.scaleWidth(), float(inner.width() * 15));
        // Cell i sits at column i % n and row i / n, offset by the 50-twip margin. At Easy
        // bordered, tile 5 is at column 2, row 1, with left 265 * 15 * 2 + 50 = 8000.
        QCOMPARE(t.left, float(inner.width() * 15 * (i % n) + 50));
        QCOMPARE(t.top, float(inner.height() * 15 * (i / n) + 50));
        // cellOf returns the cell as a double, so an exact home position reads back as a whole
        // number equal to the index.
        QCOMPARE(board.cellOf(i), double(i));
        QVERIFY(board.isHome(i));
        QVERIFY(!t.enabled);
        // The surface keeps as many device pixels as the screen shows.
        QCOMPARE(t.surface().size(), inner * density);
    }
    QCOMPARE(board.boardMargin, 50);
    // Laying out does not set the shuffling flag; only the tests that shuffle set it.
    QVERIFY(!board.shuffling);
}

void TestBoard::layoutLeavesTilesBeyondTheLevelAlone()
{
    Board board;
    board.assignPicture(picture(800, 600));
    layout(board, 8, false);
    // Easy uses tiles 0 to 8. Tiles 9 to 24 keep the positions and width the test expects of them,
    // a five-column grid 1080 twips apart with a 1005-twip width, and the layout leaves them
    // untouched.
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
    // Collects a '1' or '0' for each tile in index order, giving a 25-character map of visibility.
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
    // Going through Easy first hides tiles 9 to 24, so Normal then shows exactly its first 16.
    QCOMPARE(visible(), QString(16, QLatin1Char('1')) + QString(9, QLatin1Char('0')));
}

void TestBoard::fitToWindow_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<int>("windowHeight");
    QTest::addColumn<QSize>("fitted");
    // Fitting to the height scales by 1080 / 1200 = 0.9, giving 900x1080.
    QTest::newRow("taller: scaled to the window's height") << QSize(1000, 1200) << 1080 << QSize(900, 1080);
    // 800 * 1080 / 1120 = 771.43, which gives a width of 771.
    QTest::newRow("40 px taller") << QSize(800, 1120) << 1080 << QSize(771, 1080);
    QTest::newRow("exactly as tall: kept") << QSize(800, 1080) << 1080 << QSize(800, 1080);
    // The screen is 1920 wide: a panorama is fitted to its width too.
    QTest::newRow("exactly the screen's width: kept") << QSize(1920, 1000) << 1080 << QSize(1920, 1000);
    // One pixel too wide is enough to force a fit to the width: 1000 * 1920 / 1921 = 999.48, which
    // gives 999.
    QTest::newRow("one pixel wider: to the screen's width") << QSize(1921, 1000) << 1080 << QSize(1920, 999);
    // 600 * 1920 / 4000 = 288 exactly.
    QTest::newRow("4000 x 600: to the screen's width") << QSize(4000, 600) << 1080 << QSize(1920, 288);
    QTest::newRow("12000 x 1000") << QSize(12000, 1000) << 1080 << QSize(1920, 160);
    // Fitting to the height first gives 3240x1080, still wider than 1920, so the width fit then
    // gives 1920x640.
    QTest::newRow("taller, and wider once fitted to the height") << QSize(6000, 2000) << 1080 << QSize(1920, 640);
}

void TestBoard::fitToWindow()
{
    QFETCH(QSize, picture);
    QFETCH(int, windowHeight);
    QFETCH(QSize, fitted);
    Board board;
    // The file's picture helper is reached with :: because the local QSize named picture hides it.
    board.assignPicture(::picture(picture.width(), picture.height()));
    board.fitPicMain(twips::fromPixels(windowHeight), twips::fromPixels(1920));
    QCOMPARE(board.picMainSurface().size(), fitted);
    // picMainSurface holds the fitted copy and picMainPicture holds the picture as assigned, so a
    // later fit or refit can start again from the full-size original.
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
    // A 300-pixel picture at Easy gives 100-pixel tiles; bordered, they step by 98 pixels.
    layout(board, 8, true);
    // BoardText lists the tile found at each cell, row by row, with rows separated by slashes and
    // a star on each disabled tile. Right after a layout, every tile is disabled.
    QCOMPARE(BoardText(board), QStringLiteral("0* 1* 2* / 3* 4* 5* / 6* 7* 8*"));
    board.setAllEnabled(true);
    // The swap exchanges the positions of tiles 1 and 5, so cell 1 now holds tile 5 and cell 5
    // holds tile 1.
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
    // The tile that is off the grid prints as a question mark.
    QCOMPARE(BoardText(board), QStringLiteral("0 1 ? / 3 4 5 / 6 7 8"));
}

void TestBoard::tileShowsItsRegion_data()
{
    QTest::addColumn<qreal>("density");
    QTest::addColumn<bool>("border");
    QTest::addColumn<int>("inner"); // a tile's inner size, in pixels
    // At Easy a 300-pixel picture gives 100-pixel tiles, 98 pixels inside the border. The expected
    // region is therefore the square at offset 98, not 100.
    QTest::newRow("bordered") << 1.0 << true << 98;
    QTest::newRow("no border") << 1.0 << false << 100;
    QTest::newRow("bordered, density 2") << 2.0 << true << 98;
    QTest::newRow("no border, density 2") << 2.0 << false << 100;
}

void TestBoard::tileShowsItsRegion()
{
    // Every tile shows the region of the picture at its home cell, stepped
    // by the inner size, pixel for pixel at the screen's density; repainting
    // a home tile gives the same pixels.
    QFETCH(qreal, density);
    QFETCH(bool, border);
    QFETCH(int, inner);
    Board board;
    board.setDevicePixelRatio(density);
    const int side = qRound(300 * density);
    QImage source = picture(side, side);
    source.setDevicePixelRatio(density);
    board.assignPicture(source);
    layout(board, 8, border);
    // The region is cut in device pixels. Bordered at density 2, 98 * 2 = 196, so tile 4, the
    // middle cell at column 1 and row 1, shows the 196-pixel square starting at (196, 196).
    const int device = qRound(inner * density);
    const QImage expected = source.copy(device, device, device, device).convertToFormat(QImage::Format_RGB32);
    QCOMPARE(board.tiles[4].surface().convertToFormat(QImage::Format_RGB32), expected);
    board.tiles[4].surface().fill(Qt::red); // as a number drawn over it
    // repaintHomeTile draws the tile again from the picture at its home cell, so whatever was
    // drawn over the surface is replaced.
    board.repaintHomeTile(4);
    QCOMPARE(board.tiles[4].surface().convertToFormat(QImage::Format_RGB32), expected);
}

void TestBoard::halvingForCentring_data()
{
    QTest::addColumn<double>("difference");
    QTest::addColumn<long long>("half");
    // -101 halves to -50.5, which goes toward zero to -50 rather than away to -51.
    QTest::newRow("-101") << -101.0 << -50LL;
    QTest::newRow("101") << 101.0 << 50LL;
    // The difference is first rounded half to even, then halved toward zero: 100.5 becomes 100,
    // which halves to 50.
    QTest::newRow("100.5 rounds to even 100") << 100.5 << 50LL;
    // 101.5 becomes 102, so the half is 51, where truncating 50.75 would give 50.
    QTest::newRow("101.5 rounds to even 102") << 101.5 << 51LL;
    QTest::newRow("-102.5 rounds to even -102") << -102.5 << -51LL;
    // -1 halves to -0.5, which goes toward zero to 0.
    QTest::newRow("-1") << -1.0 << 0LL;
}

void TestBoard::halvingForCentring()
{
    QFETCH(double, difference);
    QFETCH(long long, half);
    QCOMPARE(twips::halfRoundedTowardZero(difference), half);
}

void TestBoard::drawsStayInRange()
{
    // A draw d picks Int(d * level + 1): 1 to level, never 0.
    const struct {
        double draw;
        int level;
        int index;
    } known[] = {
        {0.0, 8, 1},
        {0.124, 8, 1},
        {0.125, 8, 2},
        {0.5, 15, 8},
        {0.96, 24, 24},
        {std::nextafter(1.0, 0.0), 8, 8},
        {std::nextafter(1.0, 0.0), 24, 24},
    };
    // Worked cases: 0.124 * 8 + 1 = 1.992 gives 1; 0.125 * 8 + 1 = 2 gives 2; 0.5 * 15 + 1 = 8.5
    // gives 8. The largest double below 1 gives exactly the level, never the level plus one.
    for (const auto &k : known)
        QCOMPARE(DrawTileIndex(k.draw, k.level), k.index);
    // The system source itself never reaches 1, reseeded or not.
    SystemRandomSource random;
    for (int i = 0; i < 10000; ++i) {
        // Reseeding before every draw checks the first value of a freshly seeded source, not only
        // values later in a running sequence.
        random.reseedFromClock();
        const double d = random.next();
        QVERIFY(d >= 0.0 && d < 1.0);
    }
}

void TestBoard::shuffle_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("pairs");
    QTest::addColumn<QString>("board");
    // Swapping 1 with 2 puts tile 2 in cell 1 and tile 1 in cell 2. Swapping 2 with 3 then moves
    // tile 2 on to cell 3 and brings tile 3 into cell 1.
    QTest::newRow("Easy: swaps follow each other") << 8 << "1,2 2,3"
                                                   << "0 3 1 / 2 4 5 / 6 7 8";
    // 4 with 8 followed by 8 with 4 restores the solved order, since a swap is its own inverse.
    QTest::newRow("a pair drawn twice undoes itself") << 8 << "4,8 8,4"
                                                      << "0 1 2 / 3 4 5 / 6 7 8";
    // Index 15 is the largest a Normal draw can give; drawsFor reaches it with the draw 14.5 / 15.
    QTest::newRow("Normal: the last tile drawn") << 15 << "15,1"
                                                 << "0 15 2 3 / 4 5 6 7 / 8 9 10 11 / 12 13 14 1";
}

void TestBoard::shuffle()
{
    QFETCH(int, level);
    QFETCH(QString, pairs);
    QFETCH(QString, board);
    Board b;
    Game game(b);
    startGame(b, game, level, pairs);
    // Nothing locks while shuffling: every tile stays unlocked.
    QCOMPARE(BoardText(b), board);
    // The flag is still set after shuffle returns.
    QVERIFY(b.shuffling);
}

void TestBoard::shuffleFromTheSystemSource()
{
    // Seventeen pairs, each index 1 to the level: tile 0 never moves, and
    // every cell still holds exactly one tile.
    for (int level : {8, 15, 24}) {
        Board b;
        Game game(b);
        b.assignPicture(picture(300, 300));
        layout(b, level, false);
        b.setAllEnabled(true);
        b.shuffling = true;
        SystemRandomSource random;
        int swaps = 0;
        // The callback receives each drawn pair. The test checks both indices and carries out the
        // swap itself with game.move.
        game.shuffle(random, level, [&](int first, int second) {
            QVERIFY(first >= 1 && first <= level);
            QVERIFY(second >= 1 && second <= level);
            game.move(first, second);
            ++swaps;
        });
        // Every pair drawn reaches the callback. Indices start at 1, so tile 0 stays on its home
        // cell.
        QCOMPARE(swaps, Game::ShuffleSwaps);
        QVERIFY(b.isHome(0));
        // No question mark means every tile sits exactly on a cell. No star means the shuffle
        // locked nothing, even where a tile landed home.
        QVERIFY(!BoardText(b).contains(QLatin1Char('?')));
        QVERIFY(!BoardText(b).contains(QLatin1Char('*')));
    }
}

void TestBoard::moves_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("shuffle"); // pairs the shuffle swapped
    QTest::addColumn<QString>("clicks");
    QTest::addColumn<QString>("board");    // afterwards
    QTest::addColumn<QString>("pending");  // the selection left
    QTest::addColumn<QString>("homes");    // tiles home after each swap
    QTest::addColumn<QString>("complete"); // 1 for each swap that completed

    // The homes column holds one count per completed swap and the complete column one flag per
    // swap; both are empty when no pair was completed.
    QTest::newRow("first click only selects") << 8 << "1,2"
                                              << "2"
                                              << "0 2 1 / 3 4 5 / 6 7 8"
                                              << "2"
                                              << ""
                                              << "";
    // Clicking tile 0 twice swaps it with itself. It is home, so it locks, while tiles 1 and 2
    // stay out and the count is 7 of 9.
    QTest::newRow("same tile twice: tile 0 home, now locked") << 8 << "1,2"
                                                              << "0 0"
                                                              << "0* 2 1 / 3 4 5 / 6 7 8"
                                                              << ""
                                                              << "7"
                                                              << "0";
    // Tile 1 sits in cell 2, so swapping it with itself leaves it out of place and unlocked.
    QTest::newRow("same tile twice away from home: nothing moves") << 8 << "1,2"
                                                                   << "1 1"
                                                                   << "0 2 1 / 3 4 5 / 6 7 8"
                                                                   << ""
                                                                   << "7"
                                                                   << "0";
    // Swapping 1 and 2 back sends both home and locks them; tiles 3 and 4 remain out, so the count
    // is 7.
    QTest::newRow("pair lands on each other's homes: both locked") << 8 << "1,2 3,4"
                                                                   << "1 2"
                                                                   << "0 1* 2* / 4 3 5 / 6 7 8"
                                                                   << ""
                                                                   << "7"
                                                                   << "0";
    // After the shuffle, cell 1 holds tile 3 and cell 2 holds tile 1. Swapping 1 and 3 sends tile
    // 1 home, locked, and moves tile 3 into cell 2, still out along with tile 2.
    QTest::newRow("one of the pair lands home") << 8 << "1,2 2,3"
                                                << "1 3"
                                                << "0 1* 3 / 2 4 5 / 6 7 8"
                                                << ""
                                                << "7"
                                                << "0";
    // Swapping home tiles 5 and 6 takes both away, dropping the count from 7 to 5. Undoing the
    // shuffle's pair brings it back to 7, with 5 and 6 still out and unlocked.
    QTest::newRow("home tiles swapped away stay unlocked and are no longer counted") << 8 << "1,2"
                                                                                     << "5 6 1 2"
                                                                                     << "0 1* 2* / 3 4 6 / 5 7 8"
                                                                                     << ""
                                                                                     << "5 7"
                                                                                     << "0 0";
    // After 1 and 2 lock, 3 is selected. The click on locked tile 1 is refused, so 3 stays
    // pending.
    QTest::newRow("a locked tile takes no click: selection kept") << 8 << "1,2 3,4"
                                                                  << "1 2 3 1"
                                                                  << "0 1* 2* / 4 3 5 / 6 7 8"
                                                                  << "3"
                                                                  << "7"
                                                                  << "0";
    // With no pairs scripted, every tile is already home. The swap of 4 with itself still
    // completes the game, yet only tile 4 locks.
    QTest::newRow("every tile home after a swap with itself completes") << 8 << ""
                                                                        << "4 4"
                                                                        << "0 1 2 / 3 4* 5 / 6 7 8"
                                                                        << ""
                                                                        << "9"
                                                                        << "1";
    QTest::newRow("last swap completes while the other tiles are unlocked") << 8 << "1,2"
                                                                            << "1 2"
                                                                            << "0 1* 2* / 3 4 5 / 6 7 8"
                                                                            << ""
                                                                            << "9"
                                                                            << "1";
    // The count reaches 9 only after the second pair, and only that swap reports completion.
    QTest::newRow("last swap completes after other tiles were locked") << 8 << "1,2 3,4"
                                                                       << "1 2 4 3"
                                                                       << "0 1* 2* / 3* 4* 5 / 6 7 8"
                                                                       << ""
                                                                       << "7 9"
                                                                       << "0 1";
    // Both pairs are undone, the second by naming its tiles in the reverse order; the count goes
    // from 14 to all 16.
    QTest::newRow("Normal: 16 tiles home complete") << 15 << "1,15 2,3"
                                                    << "3 2 15 1"
                                                    << "0 1* 2* 3* / 4 5 6 7 / 8 9 10 11 / 12 13 14 15*"
                                                    << ""
                                                    << "14 16"
                                                    << "0 1";
    QTest::newRow("Hard: 25 tiles home complete")
        << 24 << "24,1"
        << "1 24"
        << "0 1* 2 3 4 / 5 6 7 8 9 / 10 11 12 13 14 / 15 16 17 18 19 / 20 21 22 23 24*"
        << ""
        << "25"
        << "1";
}

void TestBoard::moves()
{
    QFETCH(int, level);
    QFETCH(QString, shuffle);
    QFETCH(QString, clicks);
    QFETCH(QString, board);
    QFETCH(QString, pending);
    QFETCH(QString, homes);
    QFETCH(QString, complete);
    Board b;
    Game game(b);
    startGame(b, game, level, shuffle);
    std::optional<int> selection;
    const QList<MoveOutcome> outcomes = click(game, selection, clicks);

    QCOMPARE(BoardText(b), board);
    QCOMPARE(selection ? QString::number(*selection) : QString(), pending);
    QVERIFY(!b.shuffling);
    QStringList homeCounts;
    QStringList completed;
    for (const MoveOutcome &o : outcomes) {
        // Each outcome of a swap after the shuffle must report that it was tested.
        QVERIFY(o.tested);
        homeCounts << QString::number(o.home);
        completed << QString::number(int(o.complete));
    }
    QCOMPARE(homeCounts.join(QLatin1Char(' ')), homes);
    QCOMPARE(completed.join(QLatin1Char(' ')), complete);
    // isComplete follows the last swap's outcome. It is false for a row with no swap at all, since
    // an empty flag list does not end in 1.
    QCOMPARE(game.isComplete(), complete.endsWith(QLatin1Char('1')));
    // Tiles beyond the level are never moved or locked.
    for (int i = level + 1; i < Board::TileCount; ++i)
        QVERIFY(b.tiles[i].enabled);
}

void TestBoard::solvedBoardShowsTheCleanPicture()
{
    Board b;
    Game game(b);
    startGame(b, game, 8, QStringLiteral("1,2"));
    std::optional<int> selection;
    // Swapping 1 and 2 back finishes the game, and the outcome lists both tiles as newly locked.
    const QList<MoveOutcome> outcomes = click(game, selection, QStringLiteral("1 2"));
    QCOMPARE(outcomes.size(), 1);
    QCOMPARE(outcomes[0].locked, (std::vector<int>{1, 2}));
    QVERIFY(outcomes[0].complete);
    // showSolved removes the borders, so the tiles step by the full 100-pixel outer size and each
    // shows its whole 100-pixel region.
    game.showSolved();
    // No borders: the tiles abut and, together, show the whole picture.
    const QImage &source = b.picMainSurface();
    for (int i = 0; i <= 8; ++i) {
        const Tile &t = b.tiles[i];
        QVERIFY(!t.border());
        // Each column adds 1500 twips, which is 100 pixels, to Board::Margin.
        QCOMPARE(t.left, float(Board::Margin + 1500 * (i % 3)));
        QCOMPARE(t.top, float(Board::Margin + 1500 * (i / 3)));
        QCOMPARE(t.surface().convertToFormat(QImage::Format_RGB32),
                 source.copy(100 * (i % 3), 100 * (i / 3), 100, 100));
    }
    // Locks stay as the game left them.
    QCOMPARE(BoardText(b), QStringLiteral("0 1* 2* / 3 4 5 / 6 7 8"));
}

void TestBoard::refitKeepsTheGame_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<bool>("border");
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QString>("shuffle"); // pairs the shuffle swapped
    QTest::addColumn<QString>("before");  // clicks before the screen changes
    QTest::addColumn<QSize>("from");      // the screen, which the window covers
    QTest::addColumn<QSize>("to");
    QTest::addColumn<qreal>("density"); // device pixels per pixel on the new screen
    QTest::addColumn<QSize>("fitted");  // the working picture on the new screen, in pixels
    QTest::addColumn<QString>("after"); // clicks that finish the game there
    QTest::addColumn<QString>("won");   // the board they leave

    const QSize fullHd(1920, 1080);
    // Moving from full HD to 1280x720, the Easy row's 1200x900 picture is fitted to the new
    // height: 1200 * 720 / 900 = 960.
    const QSize hd(1280, 720);
    // clang-format off
    QTest::newRow("Easy, bordered: to a smaller screen")
        << 8 << true << QSize(1200, 900) << "1,2 3,4 5,7" << "1 2 5" << fullHd << hd << 1.0 << QSize(960, 720)
        << "7 3 4" << "0 1* 2* / 3* 4* 5* / 6 7* 8";
    // On the small screen the picture is 960x720. 1200x900 fits within 1920x1080 whole, so the
    // refit returns to the assigned picture at its own size.
    QTest::newRow("Normal: to a larger screen, where the picture fits again")
        << 15 << false << QSize(1200, 900) << "1,15 2,3" << "3 2 9" << hd << fullHd << 1.0 << QSize(1200, 900)
        << "9 15 1" << "0 1* 2* 3* / 4 5 6 7 / 8 9* 10 11 / 12 13 14 15*";
    // On the 1280-wide screen the panorama is fitted to the width: 800 * 1280 / 3000 = 341.33,
    // which gives 341.
    QTest::newRow("Hard, bordered, a panorama: to a narrower screen")
        << 24 << true << QSize(3000, 800) << "24,1" << "5" << fullHd << hd << 1.0 << QSize(1280, 341)
        << "5 1 24" << "0 1* 2 3 4 / 5* 6 7 8 9 / 10 11 12 13 14 / 15 16 17 18 19 / 20 21 22 23 24*";
    // The 2400x1800 picture is fitted to 960x720 pixels, which the surface holds as 1920x1440
    // device pixels at density 2.
    QTest::newRow("Easy: to a smaller screen at twice the density")
        << 8 << false << QSize(2400, 1800) << "1,2" << "4" << fullHd << hd << 2.0 << QSize(960, 720)
        << "4 1 2" << "0 1* 2* / 3 4* 5 / 6 7 8";
    // clang-format on
}

// A game in progress, with locked tiles and a pending selection, goes on
// after the screen changes: every tile on its cell at the new size, showing
// its own region, locks and tags as they were, and the selection completes
// its swap.
void TestBoard::refitKeepsTheGame()
{
    QFETCH(int, level);
    QFETCH(bool, border);
    QFETCH(QSize, picture);
    QFETCH(QString, shuffle);
    QFETCH(QString, before);
    QFETCH(QSize, from);
    QFETCH(QSize, to);
    QFETCH(qreal, density);
    QFETCH(QSize, fitted);
    QFETCH(QString, after);
    QFETCH(QString, won);
    Board board;
    Game game(board);
    board.assignPicture(::picture(picture.width(), picture.height()));
    layoutOn(board, level, border, from);
    board.setAllEnabled(true);
    board.shuffling = true;
    ScriptedRandomSource random(drawsFor(shuffle + QStringLiteral(" 1,1"), level));
    game.shuffle(random, level);
    std::optional<int> selection;
    click(game, selection, before);
    // Each row's clicks before the change leave a selection pending, so the refit has to carry it
    // over.
    QVERIFY(selection.has_value());
    const QString text = BoardText(board);
    // A copy of every tile taken before the refit, to check locks, visibility, tags and borders
    // against afterwards.
    const std::array<Tile, Board::TileCount> was = board.tiles;

    // The ratio changes before the refit, so the refit alone has to rebuild the working picture
    // and every surface at the new density.
    board.setDevicePixelRatio(density);
    board.refit(twips::fromPixels(to.height()), twips::fromPixels(to.width()));

    QCOMPARE(board.picMainSurface().size(), fitted * density);
    QCOMPARE(board.picMainSurface().devicePixelRatio(), density);
    QCOMPARE(BoardText(board), text);
    // Against the same picture laid out afresh on the new screen.
    Board fresh;
    fresh.setDevicePixelRatio(density);
    fresh.assignPicture(board.picMainPicture());
    layoutOn(fresh, level, border, to);
    for (int i = 0; i < Board::TileCount; ++i) {
        const Tile &t = board.tiles[i];
        QCOMPARE(t.enabled, was[i].enabled);
        QCOMPARE(t.visible, was[i].visible);
        QCOMPARE(t.tag, was[i].tag);
        QCOMPARE(t.border(), was[i].border());
        if (i > level) {
            QCOMPARE(t.left, was[i].left); // never moved nor sized
            QCOMPARE(t.width(), was[i].width());
            continue;
        }
        // cellOf returns a double; for a tile exactly on a cell, rounding gives that cell's index.
        const int cell = int(std::lround(board.cellOf(i)));
        QCOMPARE(t.width(), fresh.tiles[i].width());
        QCOMPARE(t.height(), fresh.tiles[i].height());
        QCOMPARE(t.left, fresh.tiles[cell].left);
        QCOMPARE(t.top, fresh.tiles[cell].top);
        // The surface is compared with the fresh tile of the same index, because a tile shows the
        // region of its home cell wherever it sits.
        QCOMPARE(t.surface(), fresh.tiles[i].surface());
    }

    // The selection pending from before the refit pairs with the first click of after.
    const QList<MoveOutcome> outcomes = click(game, selection, after);
    QCOMPARE(BoardText(board), won);
    QVERIFY(!outcomes.isEmpty() && outcomes.constLast().complete);
}

// A board not in play (after a layout, or won) is laid out on the new
// screen exactly as a layout there lays it out.
void TestBoard::refitOfAnOrderedBoardIsALayout()
{
    // Refitting to the same screen first, then to a smaller one and back to the larger, covers a
    // refit in place as well as shrinking and growing.
    const QSize screens[] = {QSize(1920, 1080), QSize(1280, 720), QSize(1920, 1080)};
    Board board;
    board.assignPicture(picture(1200, 900));
    // After the layout every tile is disabled, so this board is not in play.
    layoutOn(board, 15, true, screens[0]);
    for (const QSize &screen : screens) {
        board.refit(twips::fromPixels(screen.height()), twips::fromPixels(screen.width()));
        Board fresh;
        fresh.assignPicture(board.picMainPicture());
        layoutOn(fresh, 15, true, screen);
        // Comparing the whole images checks the fitted pixels, not only the size.
        QCOMPARE(board.picMainSurface(), fresh.picMainSurface());
        for (int i = 0; i < Board::TileCount; ++i) {
            const Tile &t = board.tiles[i];
            const Tile &f = fresh.tiles[i];
            QCOMPARE(t.left, f.left);
            QCOMPARE(t.top, f.top);
            QCOMPARE(t.width(), f.width());
            QCOMPARE(t.height(), f.height());
            QCOMPARE(t.enabled, f.enabled);
            QCOMPARE(t.visible, f.visible);
            // Surfaces are compared only for Normal's 16 tiles, the ones the layout draws for the
            // level.
            if (i <= 15)
                QCOMPARE(t.surface(), f.surface());
        }
    }
}

// Expands to a main function that runs every private slot of TestBoard without a GUI application,
// including the slots defined after it. The included moc file provides the meta-object through
// which the slots are found.
QTEST_GUILESS_MAIN(TestBoard)
#include "tst_board.moc"

void TestBoard::stateTextRoundTrips_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("shuffle");
    QTest::addColumn<QString>("clicks");
    QTest::addColumn<QByteArray>("text");

    // clang-format off
    QTest::newRow("Easy, two locked, one chosen") << 8 << "1,2 3,4" << "1 2 5" << QByteArray(
        "tilvane-game 1\nlevel 8\npicture built-in\ncells 0 1 2 4 3 5 6 7 8\nlocked 1 2\nselection 5\n"
        "moves 57\nseconds 3599\ncounts 1\n");
    // The clicks swap 15 and 1 back and both lock, while 7 and 9 stay exchanged, as the cells line
    // shows.
    QTest::newRow("Normal, nothing chosen") << 15 << "15,1 7,9" << "15 1" << QByteArray(
        "tilvane-game 1\nlevel 15\npicture built-in\ncells 0 1 2 3 4 5 6 9 8 7 10 11 12 13 14 15\n"
        "locked 1 15\nselection -\nmoves 57\nseconds 3599\ncounts 1\n");
    // Clicking the home tile 0 once only selects it, so nothing is locked and the selection is 0.
    QTest::newRow("Hard, nothing locked") << 24 << "24,1 2,3" << "0" << QByteArray(
        "tilvane-game 1\nlevel 24\npicture built-in\n"
        "cells 0 24 3 2 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 1\n"
        "locked -\nselection 0\nmoves 57\nseconds 3599\ncounts 1\n");
    // clang-format on
}

// A game's state written as text and read back is the same state, and put
// back on a board laid out afresh it is the same game; the same state with
// a lock fewer is not.
void TestBoard::stateTextRoundTrips()
{
    QFETCH(int, level);
    QFETCH(QString, shuffle);
    QFETCH(QString, clicks);
    QFETCH(QByteArray, text);
    Board board;
    Game game(board);
    startGame(board, game, level, shuffle);
    GameState state;
    // LevelWithLastTile returns an optional, and the dereference needs each tested level to be
    // found.
    state.level = *LevelWithLastTile(level);
    state.picture = "built-in";
    // The clicks write their pending selection straight into the state.
    click(game, state.selection, clicks);
    state.tiles = Game::tileStates(board);
    // Moves, seconds and counts are set to fixed values rather than taken from the game, so the
    // expected text can be written out in full.
    state.moves = 57;
    state.seconds = 3599;
    state.counts = true;

    QCOMPARE(state.toText(), text);
    const std::optional<GameState> read = GameState::fromText(text);
    QVERIFY(read.has_value());
    QVERIFY(*read == state);
    // A lock alone makes another game: a tile that takes clicks or not.
    for (int i = 0; i <= level; ++i) {
        // Only locked tiles are tried, since clearing a lock that is not set would leave the state
        // unchanged.
        if (!state.tiles[i].locked)
            continue;
        GameState unlocked = state;
        unlocked.tiles[i].locked = false;
        QVERIFY2(!(*read == unlocked), qPrintable(QStringLiteral("tile %1 unlocked").arg(i)));
        QVERIFY(unlocked.toText() != text);
    }

    Board again;
    Game restored(again);
    again.assignPicture(board.picMainPicture());
    // The new board is laid out bordered, as startGame does, with every tile disabled, so
    // restoreTiles alone has to place the tiles and set their locks.
    layout(again, level, true);
    QVERIFY(restored.restoreTiles(read->tiles));
    QCOMPARE(BoardText(again), BoardText(board));
    QVERIFY(Game::tileStates(again) == state.tiles);
    // Each tile shows the same pixels as before: the region of its home cell, wherever it now
    // sits.
    for (int i = 0; i <= level; ++i)
        QCOMPARE(again.tiles[i].surface(), board.tiles[i].surface());
}

void TestBoard::damagedStateTextIsRefused_data()
{
    QTest::addColumn<QByteArray>("text");
    const QByteArray good = "tilvane-game 1\nlevel 8\npicture built-in\ncells 0 1 2 4 3 5 6 7 8\nlocked 1 2\n"
                            "selection 5\nmoves 57\nseconds 3599\ncounts 1\n";
    // The untouched text has to be accepted, so each refused row below fails because of its one
    // change.
    QVERIFY(GameState::fromText(good).has_value());
    // Replaces on a copy of the good text, so each row starts from the same text; every occurrence
    // of the given piece is replaced.
    const auto with = [&good](const char *from, const QByteArray &to) { return QByteArray(good).replace(from, to); };

    // clang-format off
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("wrong mark") << with("tilvane-game 1", "tilvane-game 2");
    // Without the final newline, the last line is incomplete.
    QTest::newRow("no line end") << good.chopped(1);
    QTest::newRow("truncated") << good.left(good.indexOf("moves"));
    QTest::newRow("extra line") << good + "counts 1\n";
    QTest::newRow("blank line") << good + "\n";
    // The lines must come in the written order, not merely all be present.
    QTest::newRow("lines swapped") << with("moves 57\nseconds 3599", "seconds 3599\nmoves 57");
    QTest::newRow("carriage returns") << QByteArray(good).replace("\n", "\r\n");
    // 9 is none of the levels 8, 15 and 24.
    QTest::newRow("no such level") << with("level 8", "level 9");
    QTest::newRow("cell used twice") << with("cells 0 1 2 4 3", "cells 0 1 2 4 4");
    QTest::newRow("cell out of range") << with("cells 0 1 2 4 3 5 6 7 8", "cells 0 1 2 4 3 5 6 7 9");
    // "-0" has the value zero, yet the minus sign alone is enough to refuse it.
    QTest::newRow("cell negative") << with("cells 0 1 2 4 3", "cells -0 1 2 4 3");
    // Sixteen cells suit Normal but not the level 8 that the text names.
    QTest::newRow("tile count of Normal") << with("cells 0 1 2 4 3 5 6 7 8", "cells 0 1 2 4 3 5 6 7 8 9 10 11 12 13 14 15");
    QTest::newRow("too few cells") << with("cells 0 1 2 4 3 5 6 7 8", "cells 0 1 2 4 3 5 6 7");
    QTest::newRow("double blank") << with("cells 0 1", "cells 0  1");
    // Tile 3 is in cell 4 in the good text, so it cannot be locked.
    QTest::newRow("lock on a tile not home") << with("locked 1 2", "locked 1 3");
    QTest::newRow("lock named twice") << with("locked 1 2", "locked 1 1");
    // 20 lies beyond the level 8.
    QTest::newRow("lock beyond the level") << with("locked 1 2", "locked 1 20");
    // 9 is past Easy's tile indices 0 to 8.
    QTest::newRow("selection beyond the level") << with("selection 5", "selection 9");
    QTest::newRow("selection empty") << with("selection 5", "selection ");
    QTest::newRow("moves negative") << with("moves 57", "moves -57");
    // 18446744073709551673 is 2^64 + 57, so it is refused only if the overflow is caught rather
    // than wrapped round to the good value 57.
    QTest::newRow("moves overflowing") << with("moves 57", "moves 18446744073709551673");
    QTest::newRow("moves leading zero") << with("moves 57", "moves 057");
    // A sixteen-digit number, one digit past the fifteen allowed.
    QTest::newRow("seconds past fifteen digits") << with("seconds 3599", "seconds 1000000000000000");
    QTest::newRow("seconds not a number") << with("seconds 3599", "seconds 1e3");
    QTest::newRow("counts not a flag") << with("counts 1", "counts 2");
    QTest::newRow("picture with a blank") << with("picture built-in", "picture built in");
    QTest::newRow("picture missing") << with("picture built-in", "picture ");
    // A very long line is refused like any other damaged line.
    QTest::newRow("million-character line") << with("picture built-in", "picture " + QByteArray(1'000'000, 'a'));
    QTest::newRow("name misspelt") << with("level 8", "levle 8");
    // clang-format on
}

// Anything but what a valid game writes is refused whole.
void TestBoard::damagedStateTextIsRefused()
{
    QFETCH(QByteArray, text);
    QVERIFY(!GameState::fromText(text).has_value());
}
