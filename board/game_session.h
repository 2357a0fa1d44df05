#pragma once

#include "board/board.h"
#include "board/game.h"
#include "board/game_state.h"
#include "board/level.h"
#include "board/random_source.h"

#include <QByteArray>
#include <QObject>
#include <QTimer>

#include <functional>
#include <optional>

// How a game in progress came to its end.
enum class GameEnd {
    Won,    // every tile home: it counts for the records
    GivenUp // a layout, a new shuffle, another picture or level, or a kept game that could not come back
};

// The game in progress and its one owner: the selection, the counters, the
// clock and the tiles (through the rules, on the board), from the shuffle
// that starts a game to the win or the layout that ends it. It knows
// nothing of widgets or files. The window forwards the player's clicks and
// renders the board after each step; whoever keeps the game for the next
// start listens to changed() and ended() and to nothing else.
class GameSession : public QObject {
    Q_OBJECT
public:
    // A game whose only change is its clock is said to have changed this
    // often: a process killed outright loses at most these seconds.
    static constexpr qint64 ChangedEverySeconds = 10;

    explicit GameSession(Board &board);

    Board &board() { return board_; }
    Game &rules() { return game_; }

    // The level the board is laid out at, and so the level of a game
    // started on it.
    Level level() const { return level_; }
    void setLevel(Level level) { level_ = level; }
    // The picture in play as the records know it (RecordPicture), asked for
    // whenever a state is taken.
    void setPictureKey(std::function<QByteArray()> key) { pictureKey_ = std::move(key); }

    // The game as a value: the board's cells and locks with the rest.
    GameState snapshot() const;
    // Started by a shuffle (or put back) and not yet won or given up: a
    // game that counts for the records once won.
    bool inProgress() const { return inProgress_; }
    std::optional<int> selection() const { return selection_; }
    qint64 moves() const { return moves_; }
    qint64 seconds() const { return seconds_; }
    bool clockRunning() const { return clock_.isActive(); }
    // The clock set to seconds, as a game put back or a test wants it.
    void setSeconds(qint64 seconds);
    // One second of the game's clock (its timer calls this).
    void tick();
    // The clock stopped at nothing, as another picture leaves it.
    void resetClock();

    // What a click on a tile came to.
    struct Click {
        enum class Kind { Refused, Selected, Swapped };
        Kind kind = Kind::Refused;
        int first = -1; // the pair swapped, the tile chosen first first
        int second = -1;
        MoveOutcome outcome;
        // The game as it stood the moment every tile was home: what the
        // congratulation shows. Nothing unless the swap completed the board.
        std::optional<GameState> completed;
    };
    // A click on tile k: a locked or hidden tile takes none; the first
    // click chooses a tile, the second swaps the pair and counts a move.
    Click click(int k);

    // Swaps two tiles as a swap request does: whatever was chosen is no
    // longer. Out-of-range tiles are ignored.
    MoveOutcome swap(int first, int second);

    // A new game on the board the window has just laid out: every tile in
    // play takes clicks, the clock starts from nothing and the shuffle's
    // swaps are made, each shown to the caller as it lands.
    void shuffle(RandomSource &random, const std::function<void(int, int)> &shown);

    // The board has been laid out afresh: the game in progress, or the one
    // awaited from the last run, is given up, and the counters start over.
    // The selection stays (no click reaches the board before the next
    // shuffle) unless its tile left play.
    void laidOut();

    // A game left unfinished by the last run may still be on its way (its
    // file and its picture are read beside the window). Until it lands a
    // layout, a shuffle or another picture gives it up (ended(GivenUp)).
    void awaitKeptGame() { awaitingKept_ = true; }
    bool awaitingKeptGame() const { return awaitingKept_; }
    // The awaited game has landed: true when nothing gave it up meanwhile.
    // It is no longer awaited either way.
    bool takeAwaitedGame();
    // The game the last run left cannot come back (its picture is gone or
    // has changed): ended(GivenUp), so its file goes.
    void dropKeptGame();

    // Puts a game back as snapshot() gave it, on the board laid out for its
    // picture at its level; false, and nothing changed, for a state that is
    // not valid, is no game in progress (every tile home) or was played on
    // another picture. Its clock runs again when it counts.
    bool restore(const GameState &state);

signals:
    // The game in progress changed: a swap, the shuffle that started it, or
    // another ChangedEverySeconds of its clock.
    void changed();
    // The game in progress ended; last is the game as it ended (for a win,
    // the completed board).
    void ended(GameEnd how, const GameState &last);

private:
    void endInProgress(GameEnd how, const GameState &last);

    Board &board_;
    Game game_;
    Level level_ = Level::Easy;
    std::function<QByteArray()> pictureKey_;
    std::optional<int> selection_;
    qint64 moves_ = 1; // the swaps made since the layout, plus one
    qint64 seconds_ = 0;
    bool inProgress_ = false;
    bool awaitingKept_ = false;
    QTimer clock_; // game seconds, 1000 ms
};
