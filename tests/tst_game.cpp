// A game through the real main window: the shuffle, clicks on the tile
// widgets, placement and locking, completion and the clock.
#include "board/board_text.h"
#include "board/random_source.h"
#include "board/twips.h"
#include "main_window/frm_main.h"
#include "main_window/mod_main.h"
#include "main_window/tile_widget.h"
#include "settings/settings_store.h"
#include "support/completion_watch.h"
#include "support/test_support.h"

#include <QtTest>

#include <random>

namespace {

const QString Easy = QStringLiteral("آسان");
const QString Normal = QStringLiteral("عادى");
const QString Hard = QStringLiteral("دشوار");

int lastTileOf(const QString &level)
{
    return level == QLatin1String("Hard") ? 24 : level == QLatin1String("Normal") ? 15 : 8;
}

// The two draws that make the shuffle pick tiles a and b.
void addPair(std::deque<double> &draws, int a, int b, int lastTile)
{
    draws.push_back((a - 0.5) / lastTile);
    draws.push_back((b - 0.5) / lastTile);
}

// Seventeen swaps: the given pairs ("1,2 3,4"), then swaps of tile 1 with
// itself, which change nothing.
std::deque<double> shuffleOf(const QString &pairs, int lastTile)
{
    std::deque<double> draws;
    for (const QString &pair : pairs.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        addPair(draws, pair.section(QLatin1Char(','), 0, 0).toInt(), pair.section(QLatin1Char(','), 1, 1).toInt(),
                lastTile);
    while (draws.size() < 34)
        addPair(draws, 1, 1, lastTile);
    return draws;
}

void click(FrmMain &frm, int index)
{
    QTest::mouseClick(frm.PicObjects[index], Qt::LeftButton);
}

void clickAll(FrmMain &frm, const QString &clicks)
{
    for (const QString &k : clicks.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        click(frm, k.toInt());
}

// The main window started with the given level and border setting.
void start(FrmMain &frm, const QString &level, bool border)
{
    WriteSetting(QString::fromLatin1(SettingKey::Level), level);
    WriteSetting(QString::fromLatin1(SettingKey::PuzzleBorder), border ? QStringLiteral("1") : QStringLiteral("0"));
    frm.startUp();
}

int tileOnCell(const Board &board, int cell)
{
    for (int i = 0; i <= board.lastTile; ++i)
        if (board.cellOf(i) == cell)
            return i;
    return -1;
}

// Where two pictures of the same size differ.
QRect differingArea(const QImage &a, const QImage &b)
{
    QRect area;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                area |= QRect(x, y, 1, 1);
    return area;
}

struct TileState {
    float left, top, width, height;
    QString tag;
    bool visible;
    bool operator==(const TileState &) const = default;
};

TileState stateOf(const Tile &t)
{
    return {t.left, t.top, t.width(), t.height(), t.tag, t.visible};
}

// Whether the window's surface shows the background texture in its top-left
// corner, rather than the flat back colour a cleared surface has.
bool showsTexture(const FrmMain &frm)
{
    const QImage texture = frm.PicBG.convertToFormat(QImage::Format_RGB32);
    const QSize size = texture.size().boundedTo(frm.surface().size());
    return !size.isEmpty()
           && frm.surface().copy(QRect(QPoint(0, 0), size)).convertToFormat(QImage::Format_RGB32)
                  == texture.copy(QRect(QPoint(0, 0), size));
}

} // namespace

class TestGame : public QObject {
    Q_OBJECT
private slots:
    void fullGame_data();
    void fullGame();
    void clicks_data();
    void clicks();
    void shuffle_data();
    void shuffle();
    void realShuffleDrawsStayInTheLevel();
    void clockCountsSeconds();
    void levelChangeKeepsTheClockRunning();
    void backgroundIsPaintedAgainAfterEachClearing();
    void newGameWhileCompletionWindowIsOpen();
    void shutdownWhileCompletionWindowIsOpen();
    void screenChangesKeepTheGame();
    void pictureOpenedOnASmallScreenGrowsWithIt();
    void restoreTakesTheGameBack();
};

void TestGame::fullGame_data()
{
    QTest::addColumn<QString>("level");
    QTest::addColumn<bool>("border");
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QString>("caption");
    QTest::newRow("Easy") << QStringLiteral("Easy") << false << 0 << Easy;
    QTest::newRow("Easy, bordered") << QStringLiteral("Easy") << true << 7 << Easy;
    QTest::newRow("Normal, bordered") << QStringLiteral("Normal") << true << 95 << Normal;
    QTest::newRow("Hard") << QStringLiteral("Hard") << false << 157 << Hard;
    QTest::newRow("Hard, bordered") << QStringLiteral("Hard") << true << 95 << Hard;
}

// Shuffles, then wins by clicking the tile that belongs on each cell and the
// tile standing there, as a player would.
void TestGame::fullGame()
{
    QFETCH(QString, level);
    QFETCH(bool, border);
    QFETCH(int, seconds);
    QFETCH(QString, caption);
    TestEnvironment env;
    FrmMain frm;
    std::mt19937 generator(1234);
    std::uniform_real_distribution<double> uniform(0, 1);
    std::deque<double> draws;
    for (int i = 0; i < 34; ++i)
        draws.push_back(uniform(generator));
    frm.setRandomSource(std::make_unique<ScriptedRandomSource>(draws));
    start(frm, level, border);
    const int lastTile = lastTileOf(level);
    QCOMPARE(frm.board.lastTile, lastTile);

    std::array<QImage, Board::TileCount> homeLook;
    std::array<TileState, Board::TileCount> before;
    for (int i = 0; i < Board::TileCount; ++i) {
        homeLook[i] = frm.board.tiles[i].surface().copy();
        before[i] = stateOf(frm.board.tiles[i]);
    }

    frm.imgRandom_Click();
    QVERIFY2(BoardText(frm.board).contains(QLatin1Char(' ')), qPrintable(BoardText(frm.board)));
    QVERIFY(frm.board.cellOf(0) == 0);
    for (int i = 0; i < seconds; ++i)
        frm.session.tick();

    CompletionWatch watch(frm);
    int moves = 0;
    for (int cell = 0; cell <= lastTile; ++cell) {
        const int standing = tileOnCell(frm.board, cell);
        QVERIFY(standing >= 0);
        if (standing == cell)
            continue;
        click(frm, cell);
        click(frm, standing);
        ++moves;
        QVERIFY2(!frm.board.tiles[cell].enabled, qPrintable(BoardText(frm.board)));
        if (watch.seen.isEmpty()) {
            // A locked tile shows what the layout gave it: the same picture
            // region, bordered or not, and no number.
            QCOMPARE(frm.board.tiles[cell].surface(), homeLook[cell]);
            QCOMPARE(frm.session.moves(), qint64(moves + 1));
        }
    }

    QCOMPARE(watch.seen.size(), 1);
    const CompletionWatch::Seen &shown = watch.seen.first();
    QCOMPARE(shown.time, QString::number(seconds) + QStringLiteral(" Sec."));
    QCOMPARE(shown.clicks, QString::number(moves));
    QCOMPARE(shown.level, caption);
    QVERIFY(shown.modal);
    QVERIFY(shown.ownerless);
    QVERIFY(!shown.clockRunning);

    // Afterwards: the clock stays stopped, the counter is one higher, the
    // window is gone, and the board shows the clean picture.
    QVERIFY(!frm.session.clockRunning());
    QCOMPARE(frm.session.moves(), qint64(moves + 1));
    QVERIFY(frm.completeWindow() == nullptr);
    QVERIFY(!frm.session.selection());
    const int n = frm.board.gridSide();
    const QImage &picture = frm.board.picMainSurface();
    const int side = frm.PicObjects[0]->width();
    for (int i = 0; i < Board::TileCount; ++i)
        QVERIFY(!frm.board.tiles[i].border());
    for (int i = 0; i <= lastTile; ++i) {
        QVERIFY(frm.board.isHome(i));
        QCOMPARE(frm.PicObjects[i]->pos(),
                 QPoint(side * (i % n), frm.PicObjects[0]->height() * (i / n)) + frm.PicObjects[0]->pos());
        const QImage &surface = frm.board.tiles[i].surface();
        const QRect region(QPoint(surface.width() * (i % n), surface.height() * (i / n)), surface.size());
        QCOMPARE(surface, picture.copy(region).convertToFormat(surface.format()));
    }
    for (int i = lastTile + 1; i < Board::TileCount; ++i)
        QVERIFY(stateOf(frm.board.tiles[i]) == before[i]);
}

void TestGame::clicks_data()
{
    QTest::addColumn<QString>("level");
    QTest::addColumn<QString>("shuffle"); // pairs swapped by the shuffle
    QTest::addColumn<QString>("clicks");
    QTest::addColumn<QString>("board");   // afterwards
    QTest::addColumn<QString>("counter"); // the move counter afterwards
    QTest::addColumn<QString>("pending"); // the selection afterwards
    QTest::addColumn<QString>("shown");   // moves the completion window showed, or empty

    const QString easy = QStringLiteral("Easy");
    // clang-format off
    QTest::newRow("same tile twice: tile 0 home, now locked")
        << easy << "1,2" << "0 0" << "0* 2 1 / 3 4 5 / 6 7 8" << "2" << "" << "";
    QTest::newRow("same tile twice away from home: nothing moves, move counted")
        << easy << "1,2" << "1 1" << "0 2 1 / 3 4 5 / 6 7 8" << "2" << "" << "";
    QTest::newRow("same tile twice with every tile home completes")
        << easy << "" << "4 4" << "0 1 2 / 3 4* 5 / 6 7 8" << "2" << "" << "1";
    QTest::newRow("first click only selects")
        << easy << "1,2" << "2" << "0 2 1 / 3 4 5 / 6 7 8" << "1" << "2" << "";
    QTest::newRow("pair lands on each other's homes: both locked")
        << easy << "1,2 3,4" << "1 2" << "0 1* 2* / 4 3 5 / 6 7 8" << "2" << "" << "";
    QTest::newRow("chosen first stays first")
        << easy << "1,2 3,4" << "2 1" << "0 1* 2* / 4 3 5 / 6 7 8" << "2" << "" << "";
    QTest::newRow("one of the pair lands home")
        << easy << "1,2 2,3" << "1 3" << "0 1* 3 / 2 4 5 / 6 7 8" << "2" << "" << "";
    QTest::newRow("home tiles swapped away stay unlocked and are no longer counted")
        << easy << "1,2" << "5 6 1 2" << "0 1* 2* / 3 4 6 / 5 7 8" << "3" << "" << "";
    QTest::newRow("locked tile as second click: selection kept")
        << easy << "1,2 3,4" << "1 2 3 1" << "0 1* 2* / 4 3 5 / 6 7 8" << "2" << "3" << "";
    QTest::newRow("locked tile as first click: nothing chosen")
        << easy << "1,2 3,4" << "1 2 2" << "0 1* 2* / 4 3 5 / 6 7 8" << "2" << "" << "";
    QTest::newRow("last swap completes while the other tiles are unlocked")
        << easy << "1,2" << "1 2" << "0 1* 2* / 3 4 5 / 6 7 8" << "2" << "" << "1";
    QTest::newRow("last swap completes after other tiles were locked")
        << easy << "1,2 3,4" << "1 2 4 3" << "0 1* 2* / 3* 4* 5 / 6 7 8" << "3" << "" << "2";
    QTest::newRow("Normal: 16 tiles home complete")
        << "Normal" << "1,15 2,3" << "3 2 15 1"
        << "0 1* 2* 3* / 4 5 6 7 / 8 9 10 11 / 12 13 14 15*" << "3" << "" << "2";
    QTest::newRow("Hard: 25 tiles home complete")
        << "Hard" << "24,1" << "1 24"
        << "0 1* 2 3 4 / 5 6 7 8 9 / 10 11 12 13 14 / 15 16 17 18 19 / 20 21 22 23 24*" << "2" << "" << "1";
    QTest::newRow("a solved board can still be played with its unlocked tiles")
        << easy << "1,2" << "1 2 5 5" << "0 1* 2* / 3 4 5* / 6 7 8" << "3" << "" << "1 2";
    // clang-format on
}

void TestGame::clicks()
{
    QFETCH(QString, level);
    QFETCH(QString, shuffle);
    QFETCH(QString, clicks);
    QFETCH(QString, board);
    QFETCH(QString, counter);
    QFETCH(QString, pending);
    QFETCH(QString, shown);
    TestEnvironment env;
    FrmMain frm;
    frm.setRandomSource(std::make_unique<ScriptedRandomSource>(shuffleOf(shuffle, lastTileOf(level))));
    start(frm, level, true);
    frm.imgRandom_Click();
    QVERIFY(frm.board.shuffling);
    QStringList tagsAfterShuffle;
    for (const Tile &t : frm.board.tiles)
        tagsAfterShuffle << t.tag;

    CompletionWatch watch(frm);
    clickAll(frm, clicks);

    QCOMPARE(BoardText(frm.board), board);
    QCOMPARE(QString::number(frm.session.moves()), counter);
    QCOMPARE(frm.session.selection() ? QString::number(*frm.session.selection()) : QString(), pending);
    QVERIFY(!frm.board.shuffling);
    // What the player sees follows the board: every tile stands where the
    // swaps put it.
    for (int i = 0; i <= frm.board.lastTile; ++i) {
        const Tile &t = frm.board.tiles[i];
        QCOMPARE(frm.PicObjects[i]->pos(), QPoint(twips::toPixels(t.left), twips::toPixels(t.top)));
    }
    QStringList movesShown;
    for (const CompletionWatch::Seen &s : watch.seen)
        movesShown << s.clicks;
    QCOMPARE(movesShown.join(QLatin1Char(' ')), shown);
    // The tags were only scratch: each still names the cell the shuffle
    // left its tile on.
    QStringList tags;
    for (const Tile &t : frm.board.tiles)
        tags << t.tag;
    QCOMPARE(tags, tagsAfterShuffle);
}

void TestGame::shuffle_data()
{
    QTest::addColumn<QString>("level");
    QTest::addColumn<QList<double>>("draws");
    QTest::addColumn<QString>("board");

    auto pairs = [](const QString &p, int lastTile) {
        const std::deque<double> d = shuffleOf(p, lastTile);
        return QList<double>(d.begin(), d.end());
    };
    // clang-format off
    QTest::newRow("Easy: swaps follow each other") << "Easy" << pairs("1,2 2,3", 8) << "0 3 1 / 2 4 5 / 6 7 8";
    QTest::newRow("Easy: a pair drawn twice undoes itself") << "Easy" << pairs("5,8 5,8 7,6", 8)
                                                            << "0 1 2 / 3 4 5 / 7 6 8";
    QTest::newRow("Normal: all seventeen swaps") << "Normal"
        << pairs("1,2 3,4 5,6 7,8 9,10 11,12 13,14 15,1 2,3 4,5 6,7 8,9 10,11 12,13 14,15 1,9 9,1", 15)
        << "0 3 14 5 / 2 7 4 9 / 6 11 8 13 / 10 15 12 1";
    // The lowest and the highest draw pick the first and the last tile in play;
    // the list then repeats its last draw.
    QTest::newRow("Hard: extreme draws") << "Hard" << QList<double>{0.0, std::nextafter(1.0, 0.0)}
                                         << "0 24 2 3 4 / 5 6 7 8 9 / 10 11 12 13 14 / 15 16 17 18 19 / 20 21 22 23 1";
    // clang-format on
}

void TestGame::shuffle()
{
    QFETCH(QString, level);
    QFETCH(QList<double>, draws);
    QFETCH(QString, board);
    TestEnvironment env;
    FrmMain frm;
    frm.setRandomSource(std::make_unique<ScriptedRandomSource>(std::deque<double>(draws.begin(), draws.end())));
    start(frm, level, false);
    const Board &b = frm.board;
    std::array<QImage, Board::TileCount> homeLook;
    for (int i = 0; i < Board::TileCount; ++i)
        homeLook[i] = frm.board.tiles[i].surface().copy();
    frm.session.tick();
    // A tile chosen before the shuffle, in the game before it.
    frm.imgRandom_Click();
    QTest::mouseClick(frm.PicObjects[3], Qt::LeftButton);
    QCOMPARE(frm.session.selection(), std::optional<int>(3));
    frm.setRandomSource(std::make_unique<ScriptedRandomSource>(std::deque<double>(draws.begin(), draws.end())));
    QStringList requests;
    connect(&frm, &FrmMain::swapping, this, [&](int first, int second) {
        requests << QString::number(first) + QLatin1Char(',') + QString::number(second);
    });

    frm.imgRandom_Click();

    QCOMPARE(BoardText(b), board);
    QCOMPARE(requests.size(), 17);
    QVERIFY(!frm.session.selection());
    QCOMPARE(frm.session.moves(), qint64(1));
    QCOMPARE(frm.session.seconds(), qint64(0));
    QVERIFY(frm.session.clockRunning());
    QVERIFY(b.shuffling);
    for (int i = 0; i < Board::TileCount; ++i)
        QVERIFY(b.tiles[i].enabled);
    for (int i = 0; i <= b.lastTile; ++i) {
        // Numbered by the cell it stands on, 1 to LastTile + 1 in reading order.
        QCOMPARE(b.tiles[i].tag, Board::numberText(b.cellOf(i)));
        // The number is a small mark at the lower left of the tile's own
        // picture, which travels with the tile.
        const QImage &surface = b.tiles[i].surface();
        const QRect marked = differingArea(surface, homeLook[i]);
        QVERIFY2(!marked.isEmpty(), qPrintable(QString::number(i)));
        QVERIFY2(marked.left() <= 3 && marked.right() < 12 && marked.top() >= surface.height() - 6,
                 qPrintable(QStringLiteral("tile %1: %2,%3 %4x%5")
                                .arg(i)
                                .arg(marked.x())
                                .arg(marked.y())
                                .arg(marked.width())
                                .arg(marked.height())));
    }
    // The board container has the built-in picture's size (in pixels, at
    // any density), centred on the recording platform's 1920 x 1080 screen.
    const QRect container = frm.PicObjectsBorder->geometry();
    QCOMPARE(container.size(), QSize(800, 600));
    QVERIFY(qAbs(container.center().x() - 960) <= 1 && qAbs(container.center().y() - 540) <= 1);
}

// The real random source, many shuffles at each level: every draw is a tile
// in play other than 0, both ends come up, and reseeding between the pairs
// of one shuffle does not make them repeat.
void TestGame::realShuffleDrawsStayInTheLevel()
{
    TestEnvironment env;
    FrmMain frm;
    start(frm, QStringLiteral("Easy"), false);
    QStringList requests;
    connect(&frm, &FrmMain::swapping, this, [&](int first, int second) {
        requests << QString::number(first) + QLatin1Char(',') + QString::number(second);
    });
    for (const Level level : {Level::Easy, Level::Normal, Level::Hard}) {
        frm.setLevel(level);
        const int lastTile = LastTileOf(level);
        QSet<int> drawn;
        for (int game = 0; game < 40; ++game) {
            requests.clear();
            frm.imgRandom_Click();
            QCOMPARE(requests.size(), 17);
            QCOMPARE(QSet<QString>(requests.begin(), requests.end()).size() > 1, true);
            for (const QString &r : requests)
                for (const QString &k : r.split(QLatin1Char(',')))
                    drawn << k.toInt();
            QVERIFY(frm.board.cellOf(0) == 0);
            QVERIFY(!BoardText(frm.board).contains(QLatin1Char('?')));
        }
        QCOMPARE(*std::min_element(drawn.begin(), drawn.end()), 1);
        QCOMPARE(*std::max_element(drawn.begin(), drawn.end()), lastTile);
    }
}

void TestGame::clockCountsSeconds()
{
    TestEnvironment env;
    FrmMain frm;
    start(frm, QStringLiteral("Easy"), false);
    QVERIFY(!frm.session.clockRunning());
    frm.imgRandom_Click();
    QCOMPARE(frm.session.seconds(), qint64(0));
    QTRY_COMPARE_WITH_TIMEOUT(frm.session.seconds(), qint64(1), 5000);
    // A new game starts the count again.
    frm.imgRandom_Click();
    QCOMPARE(frm.session.seconds(), qint64(0));
}

// A level change mid-game lays the board out afresh and locks it, but the
// seconds go on counting until the next shuffle.
void TestGame::levelChangeKeepsTheClockRunning()
{
    TestEnvironment env;
    FrmMain frm;
    start(frm, QStringLiteral("Easy"), false);
    frm.imgRandom_Click();
    frm.setLevel(Level::Hard);
    QCOMPARE(frm.board.lastTile, 24);
    QCOMPARE(BoardText(frm.board).count(QLatin1Char('*')), 25);
    QVERIFY(frm.session.clockRunning());
    QTRY_COMPARE_WITH_TIMEOUT(frm.session.seconds(), qint64(1), 5000);
}

// Every path that clears the window's surface paints the texture again:
// without it the player would face a flat grey screen.
void TestGame::backgroundIsPaintedAgainAfterEachClearing()
{
    TestEnvironment env;
    FrmMain frm;
    frm.setRandomSource(std::make_unique<ScriptedRandomSource>(shuffleOf(QStringLiteral("1,2"), 8)));
    start(frm, QStringLiteral("Easy"), false);
    QVERIFY(!frm.PicBG.isNull());
    QVERIFY(frm.PicBG.convertToFormat(QImage::Format_RGB32).pixel(0, 0) != QRgb(0xFFE0E0E0));

    frm.ClearSurface();
    QVERIFY(!showsTexture(frm));
    frm.imgRandom_Click();
    QVERIFY2(showsTexture(frm), "after the shuffle");

    bool clearedWhileOpen = true;
    CompletionWatch watch(frm, CompletionWatch::CloseWay::Button,
                          [&](FrmComplete &) { clearedWhileOpen = !showsTexture(frm); });
    clickAll(frm, QStringLiteral("1 2"));
    QCOMPARE(watch.seen.size(), 1);
    QVERIFY2(!clearedWhileOpen, "behind the completion window");
    QVERIFY2(showsTexture(frm), "after the completion");

    // Another window takes the focus; coming back paints the texture again.
    QWidget other;
    other.show();
    other.activateWindow();
    QTRY_VERIFY(!frm.isActiveWindow());
    frm.ClearSurface();
    frm.activateWindow();
    QTRY_VERIFY2(showsTexture(frm), "after activation");
}

// The completion window's event loop keeps the main window's timers alive,
// so a new game can start under it. The game won has counted its moves by
// then: the new game's counter starts at "1", as every game's does.
void TestGame::newGameWhileCompletionWindowIsOpen()
{
    TestEnvironment env;
    FrmMain frm;
    std::deque<double> draws = shuffleOf(QStringLiteral("1,2"), 8);
    for (double d : shuffleOf(QStringLiteral("3,4"), 8))
        draws.push_back(d);
    frm.setRandomSource(std::make_unique<ScriptedRandomSource>(draws));
    start(frm, QStringLiteral("Easy"), true);
    frm.imgRandom_Click();

    bool openDuringNewGame = false;
    CompletionWatch watch(frm, CompletionWatch::CloseWay::Button, [&](FrmComplete &window) {
        if (openDuringNewGame)
            return;
        frm.imgRandom_Click();
        openDuringNewGame = window.isVisible() && frm.completeWindow() == &window;
    });
    clickAll(frm, QStringLiteral("1 2"));
    QCOMPARE(watch.seen.size(), 1);
    QVERIFY(openDuringNewGame);

    QVERIFY(frm.completeWindow() == nullptr);
    QCOMPARE(BoardText(frm.board), QStringLiteral("0 1 2 / 4 3 5 / 6 7 8"));
    QCOMPARE(frm.session.moves(), qint64(1));
    QVERIFY(!frm.session.selection());
    QVERIFY(frm.session.clockRunning());
    QVERIFY(frm.board.shuffling);
    for (int i = 0; i < Board::TileCount; ++i) {
        QVERIFY(frm.board.tiles[i].enabled);
        QVERIFY(frm.board.tiles[i].border());
    }

    // The new game plays to its end.
    clickAll(frm, QStringLiteral("3 4"));
    QCOMPARE(watch.seen.size(), 2);
    QCOMPARE(watch.seen.last().clicks, QStringLiteral("1"));
    QCOMPARE(frm.session.moves(), qint64(2));
}

void TestGame::shutdownWhileCompletionWindowIsOpen()
{
    TestEnvironment env;
    FrmMain frm;
    frm.setRandomSource(std::make_unique<ScriptedRandomSource>(shuffleOf(QStringLiteral("1,2"), 8)));
    start(frm, QStringLiteral("Easy"), false);
    frm.imgRandom_Click();
    bool closedByShutdown = false;
    CompletionWatch watch(frm, CompletionWatch::CloseWay::Button, [&](FrmComplete &window) {
        QPointer<FrmComplete> guard(&window);
        frm.close();
        closedByShutdown = !guard || !guard->isVisible();
    });
    clickAll(frm, QStringLiteral("1 2"));
    QCOMPARE(watch.seen.size(), 1);
    QVERIFY(closedByShutdown);
    QCOMPARE(env.platform().endProcessCalls, 1);
    QVERIFY(frm.completeWindow() == nullptr);
    QCOMPARE(frm.session.moves(), qint64(2));
}

// The screen changes twice in mid-game, down to 1280 x 720 and back up:
// each time the board is fitted again and centred on the new screen, and
// the game goes on as it stood (cells, locks, numbers, the selection, the
// moves and the running clock) until it is won there.
void TestGame::screenChangesKeepTheGame()
{
    TestEnvironment env;
    const QString path = env.dir() + QStringLiteral("/tall.png");
    QImage tall(1200, 900, QImage::Format_RGB32);
    for (int y = 0; y < tall.height(); ++y)
        for (int x = 0; x < tall.width(); ++x)
            tall.setPixel(x, y, qRgb(x % 256, y % 256, 90));
    QVERIFY(tall.save(path));
    FrmMain frm;
    frm.setRandomSource(std::make_unique<ScriptedRandomSource>(shuffleOf(QStringLiteral("1,2 3,4 5,7"), 8)));
    start(frm, QStringLiteral("Easy"), true);
    QTRY_COMPARE(frm.size(), QSize(1920, 1080));
    OpenImageFile(frm, path);
    QTRY_COMPARE_WITH_TIMEOUT(frm.picturesUnderWay, 0, 30000);
    frm.CenterBoard();
    frm.imgRandom_Click();
    clickAll(frm, QStringLiteral("1 2 5"));
    frm.session.tick();
    const QString board = QStringLiteral("0 1* 2* / 4 3 7 / 6 5 8");
    QCOMPARE(BoardText(frm.board), board);
    QStringList numbers;
    for (const Tile &t : frm.board.tiles)
        numbers << t.shownNumber;

    for (const QSize screen : {QSize(1280, 720), QSize(1920, 1080)}) {
        env.platform().screen = QRect(QPoint(0, 0), screen);
        frm.resize(screen);
        QTRY_COMPARE(frm.size(), screen);
        const QSize fitted = screen.height() < 900 ? QSize(960, 720) : QSize(1200, 900);
        const QRect container = frm.PicObjectsBorder->geometry();
        QCOMPARE(container.size(), fitted);
        QVERIFY(qAbs(container.center().x() - screen.width() / 2) <= 1);
        QVERIFY(qAbs(container.center().y() - screen.height() / 2) <= 1);
        QCOMPARE(BoardText(frm.board), board);
        QCOMPARE(frm.session.selection(), std::optional<int>(5));
        QCOMPARE(frm.session.moves(), qint64(2));
        QCOMPARE(frm.session.seconds(), qint64(1));
        QVERIFY(frm.session.clockRunning());
        QStringList shown;
        for (int i = 0; i < Board::TileCount; ++i) {
            const Tile &t = frm.board.tiles[i];
            shown << t.shownNumber;
            QCOMPARE(frm.PicObjects[i]->geometry(), twips::toPixelRect(t.left, t.top, t.width(), t.height()));
        }
        QCOMPARE(shown, numbers);
    }

    env.platform().screen = QRect(0, 0, 1280, 720);
    frm.resize(1280, 720);
    QTRY_COMPARE(frm.PicObjectsBorder->width(), 960);
    CompletionWatch watch(frm);
    clickAll(frm, QStringLiteral("7 3 4"));
    QCOMPARE(watch.seen.size(), 1);
    QCOMPARE(watch.seen.first().clicks, QStringLiteral("3"));
    QCOMPARE(watch.seen.first().time, QStringLiteral("1 Sec."));
}

// A picture opened on a small screen is read at the size that screen gives
// it; on a larger screen it is fitted again from its bytes, as large as the
// larger screen lets it be, not left at the small screen's size.
void TestGame::pictureOpenedOnASmallScreenGrowsWithIt()
{
    TestEnvironment env;
    const QString path = env.dir() + QStringLiteral("/tall.png");
    QImage tall(1200, 900, QImage::Format_RGB32);
    for (int y = 0; y < tall.height(); ++y)
        for (int x = 0; x < tall.width(); ++x)
            tall.setPixel(x, y, qRgb(x % 256, y % 256, 90));
    QVERIFY(tall.save(path));
    FrmMain frm;
    start(frm, QStringLiteral("Easy"), false);
    QTRY_COMPARE(frm.size(), QSize(1920, 1080));
    // Out of full screen, so that the offscreen window keeps the size given.
    frm.setWindowState(Qt::WindowNoState);
    env.platform().screen = QRect(0, 0, 1280, 720);
    frm.resize(1280, 720);
    QTRY_COMPARE(frm.size(), QSize(1280, 720));
    OpenImageFile(frm, path);
    QTRY_COMPARE_WITH_TIMEOUT(frm.picturesUnderWay, 0, 30000);
    QCOMPARE(frm.size(), QSize(1280, 720));
    QCOMPARE(frm.PicObjectsBorder->size(), QSize(960, 720));
    // On a denser screen the small screen has room for every pixel of the
    // picture: it is read whole, and only here read small.
    const bool readSmall = frm.devicePixelRatioF() == 1;
    if (readSmall)
        QCOMPARE(frm.SourcePicture.size(), QSize(960, 720));

    env.platform().screen = QRect(0, 0, 1920, 1080);
    frm.resize(1920, 1080);
    QTRY_COMPARE(frm.PicObjectsBorder->size(), QSize(1200, 900));
    QCOMPARE(frm.SourcePicture.size(), QSize(1200, 900));
    if (readSmall) {
        QCOMPARE(frm.board.picMainSurface().size(), QSize(1200, 900));
        // The full picture's pixels, not the small read's stretched.
        QCOMPARE(frm.board.picMainSurface().pixel(1199, 899), tall.pixel(1199, 899));
    }
}

// A game's state put back after another game has begun at another level is
// the same game, and plays on.
void TestGame::restoreTakesTheGameBack()
{
    TestEnvironment env;
    FrmMain frm;
    frm.setRandomSource(std::make_unique<ScriptedRandomSource>(shuffleOf(QStringLiteral("1,2 3,4 5,6"), 8)));
    start(frm, QStringLiteral("Easy"), true);
    frm.imgRandom_Click();
    clickAll(frm, QStringLiteral("1 2 5"));
    frm.session.setSeconds(42);
    const GameState kept = frm.snapshot();
    const QString board = BoardText(frm.board);
    QCOMPARE(board, QStringLiteral("0 1* 2* / 4 3 6 / 5 7 8"));

    frm.setLevel(Level::Hard);
    frm.imgRandom_Click();
    QVERIFY(!frm.restore(GameState{}));
    QVERIFY(frm.restore(kept));

    QVERIFY(frm.snapshot() == kept);
    QCOMPARE(BoardText(frm.board), board);
    for (int i = 9; i < Board::TileCount; ++i)
        QVERIFY(!frm.board.tiles[i].visible);
    QVERIFY(frm.session.clockRunning());
    clickAll(frm, QStringLiteral("6"));
    QCOMPARE(BoardText(frm.board), QStringLiteral("0 1* 2* / 4 3 5* / 6* 7 8"));
    QCOMPARE(frm.session.moves(), qint64(3));
}

QTEST_MAIN(TestGame)
#include "tst_game.moc"
