// The game in progress and its owner, without a window: what a keeper
// listening to the session would have kept after each sequence of events
// (shuffles, clicks, seconds, layouts, a game awaited from the last run),
// the counters at their largest, and the states that are no game to put
// back.
#include "board/board.h"
#include "board/board_text.h"
#include "board/game_session.h"
#include "board/random_source.h"
#include "board/records.h"
#include "board/twips.h"

#include <QtTest>

namespace {

QImage picture()
{
    QImage image(300, 300, QImage::Format_RGB32);
    image.fill(qRgb(90, 140, 30));
    return image;
}

// The main window's layout, which ends whatever game is in play.
void layOut(GameSession &session)
{
    Board &board = session.board();
    board.setAllEnabled(false);
    board.setAllBorders(true);
    board.fitPicMain(twips::fromPixels(1000), twips::fromPixels(1000));
    board.applyLevel(LastTileOf(session.level()));
    session.laidOut();
    board.layoutTiles();
}

// What a keeper listening to the session holds: the text of the last game
// it was told of, "won: ..." for a game won and not yet counted, "" once a
// game was given up; and every signal in order (C changed, G given up,
// W won).
struct Listener {
    QString kept;
    QString said;

    explicit Listener(GameSession &session)
    {
        QObject::connect(&session, &GameSession::changed, [this, &session] {
            said += QLatin1Char('C');
            kept = describe(session.snapshot());
        });
        QObject::connect(&session, &GameSession::ended, [this](GameEnd how, const GameState &last) {
            said += how == GameEnd::Won ? QLatin1Char('W') : QLatin1Char('G');
            kept = how == GameEnd::Won ? QStringLiteral("won: ") + describe(last) : QString();
        });
    }

    static QString describe(const GameState &state)
    {
        QStringList cells;
        for (int i = 0; i < int(state.tiles.size()); ++i)
            cells << QString::number(i) + (state.tiles[i].locked ? QStringLiteral("*") : QString());
        // Tile i on cell tiles[i].cell: written by cell, as BoardText does.
        QStringList byCell(int(state.tiles.size()));
        for (int i = 0; i < int(state.tiles.size()); ++i)
            byCell[state.tiles[i].cell] = cells[i];
        return QStringLiteral("%1 sel %2 moves %3 s %4")
            .arg(byCell.join(QLatin1Char(' ')),
                 state.selection ? QString::number(*state.selection) : QStringLiteral("-"))
            .arg(state.moves)
            .arg(state.seconds);
    }
};

// Runs steps separated by ';': "shuffle 1,2 3,4" (laid out, then those
// pairs swapped, the rest of the seventeen swap tile 1 with itself),
// "click k", "tick n", "layout", "await", "land".
void run(GameSession &session, const QString &steps)
{
    for (const QString &step : steps.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QStringList words = step.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const QString verb = words.value(0);
        if (verb == QLatin1String("shuffle")) {
            layOut(session);
            std::deque<double> draws;
            const int level = LastTileOf(session.level());
            const QStringList pairs = words.mid(1) << QStringLiteral("1,1");
            for (const QString &pair : pairs)
                for (const QString &index : pair.split(QLatin1Char(',')))
                    draws.push_back((index.toInt() - 0.5) / level);
            ScriptedRandomSource random(draws);
            session.shuffle(random, {});
        } else if (verb == QLatin1String("click")) {
            session.click(words.value(1).toInt());
        } else if (verb == QLatin1String("tick")) {
            for (int i = 0; i < words.value(1).toInt(); ++i)
                session.tick();
        } else if (verb == QLatin1String("layout")) {
            layOut(session);
        } else if (verb == QLatin1String("await")) {
            session.awaitKeptGame();
        } else if (verb == QLatin1String("land")) {
            QVERIFY2(session.takeAwaitedGame(), "the awaited game was given up");
        } else {
            QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
        }
    }
}

} // namespace

class TestGameSession : public QObject {
    Q_OBJECT
private slots:
    void whatIsKept_data();
    void whatIsKept();
    void countersStopAtTheLargestValueKept();
    void noGameToPutBack_data();
    void noGameToPutBack();
    void putBackGameGoesOn();
};

void TestGameSession::whatIsKept_data()
{
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QString>("said");
    QTest::addColumn<QString>("kept");
    // clang-format off
    QTest::newRow("shuffle") << "shuffle 1,2 3,4" << "C"
                             << "0 2 1 4 3 5 6 7 8 sel - moves 1 s 0";
    QTest::newRow("a click only chooses, kept with the next change") << "shuffle 1,2 3,4; click 5" << "C"
                             << "0 2 1 4 3 5 6 7 8 sel - moves 1 s 0";
    QTest::newRow("a swap that locks two") << "shuffle 1,2 3,4; click 3; click 4" << "CC"
                             << "0 2 1 3* 4* 5 6 7 8 sel - moves 2 s 0";
    QTest::newRow("the choice kept with a swap") << "shuffle 1,2 3,4; click 3; click 4; click 7" << "CC"
                             << "0 2 1 3* 4* 5 6 7 8 sel - moves 2 s 0";
    QTest::newRow("nine seconds") << "shuffle 1,2; tick 9" << "C" << "0 2 1 3 4 5 6 7 8 sel - moves 1 s 0";
    QTest::newRow("ten seconds, with the choice") << "shuffle 1,2; click 6; tick 10" << "CC"
                             << "0 2 1 3 4 5 6 7 8 sel 6 moves 1 s 10";
    QTest::newRow("the win") << "shuffle 1,2; tick 3; click 1; click 2" << "CW"
                             << "won: 0 1* 2* 3 4 5 6 7 8 sel - moves 1 s 3";
    QTest::newRow("nothing after the win") << "shuffle 1,2; click 1; click 2; tick 20; layout" << "CW"
                             << "won: 0 1* 2* 3 4 5 6 7 8 sel - moves 1 s 0";
    QTest::newRow("a layout gives the game up") << "shuffle 1,2 3,4; click 3; click 4; layout" << "CCG" << "";
    QTest::newRow("a new shuffle replaces it") << "shuffle 1,2; shuffle 5,6" << "CGC"
                             << "0 1 2 3 4 6 5 7 8 sel - moves 1 s 0";
    QTest::newRow("a layout with no game") << "layout; layout" << "" << "";
    QTest::newRow("awaited game given up by a layout") << "await; layout" << "G" << "";
    QTest::newRow("awaited game given up by a shuffle") << "await; shuffle 1,2" << "GC"
                             << "0 2 1 3 4 5 6 7 8 sel - moves 1 s 0";
    QTest::newRow("awaited game lands") << "await; land; layout" << "" << "";
    // clang-format on
}

void TestGameSession::whatIsKept()
{
    QFETCH(QString, steps);
    QFETCH(QString, said);
    QFETCH(QString, kept);
    Board board;
    board.assignPicture(picture());
    GameSession session(board);
    Listener listener(session);
    run(session, steps);
    QCOMPARE(listener.said, said);
    QCOMPARE(listener.kept, kept);
}

// A game played that long is still one the next start takes back.
void TestGameSession::countersStopAtTheLargestValueKept()
{
    Board board;
    board.assignPicture(picture());
    GameSession session(board);
    run(session, QStringLiteral("shuffle 1,2 3,4"));
    GameState state = session.snapshot();
    state.moves = GameState::MaxCount;
    state.seconds = GameState::MaxCount - 1;
    QVERIFY(session.restore(state));
    run(session, QStringLiteral("tick 3; click 3; click 4; click 5; click 6"));
    QCOMPARE(session.seconds(), GameState::MaxCount);
    QCOMPARE(session.moves(), GameState::MaxCount);
    QVERIFY(session.inProgress());
    const std::optional<GameState> back = GameState::fromText(session.snapshot().toText());
    QVERIFY(back);
    QVERIFY(*back == session.snapshot());
}

void TestGameSession::noGameToPutBack_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("every tile home, none locked") << "home";
    QTest::newRow("every tile home and locked") << "won";
    QTest::newRow("another picture") << "picture";
    QTest::newRow("another level") << "level";
}

void TestGameSession::noGameToPutBack()
{
    QFETCH(QString, how);
    Board board;
    board.assignPicture(picture());
    GameSession session(board);
    run(session, QStringLiteral("shuffle 1,2 3,4"));
    GameState state = session.snapshot();
    if (how == QLatin1String("home") || how == QLatin1String("won"))
        for (int i = 0; i < int(state.tiles.size()); ++i)
            state.tiles[i] = {i, how == QLatin1String("won")};
    if (how == QLatin1String("picture"))
        state.picture = RecordPicture::ContentKey("other bytes");
    if (how == QLatin1String("level")) {
        state.level = Level::Hard;
        state.tiles.clear();
        for (int i = 0; i <= LastTileOf(Level::Hard); ++i)
            state.tiles.push_back({i == 1 ? 2 : i == 2 ? 1 : i, false});
    }
    QVERIFY(state.isValid());
    run(session, QStringLiteral("layout"));
    const QString before = BoardText(board);
    const GameState given = session.snapshot();
    QVERIFY(!session.restore(state));
    QCOMPARE(BoardText(board), before);
    QVERIFY(session.snapshot() == given);
    QVERIFY(!session.inProgress());
}

// Put back, a game goes on where it stood: its clock runs, its locks hold
// and the next swap counts on from its moves.
void TestGameSession::putBackGameGoesOn()
{
    Board board;
    board.assignPicture(picture());
    GameSession session(board);
    run(session, QStringLiteral("shuffle 1,2 3,4; click 3; click 4; tick 12; click 1"));
    const GameState played = session.snapshot();
    run(session, QStringLiteral("layout"));
    QVERIFY(!session.inProgress());
    QVERIFY(session.restore(played));
    QVERIFY(session.snapshot() == played);
    QVERIFY(session.clockRunning());
    QCOMPARE(BoardText(board), QStringLiteral("0 2 1 / 3* 4* 5 / 6 7 8"));
    Listener listener(session);
    // A locked tile takes no click; the choice put back waits for its pair.
    run(session, QStringLiteral("click 3; click 2"));
    QCOMPARE(listener.said, QStringLiteral("W"));
    QCOMPARE(listener.kept, QStringLiteral("won: 0 1* 2* 3* 4* 5 6 7 8 sel - moves 2 s 12"));
}

QTEST_GUILESS_MAIN(TestGameSession)
#include "tst_game_session.moc"
