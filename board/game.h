#pragma once

#include "board/board.h"
#include "board/random_source.h"

#include <QFont>
#include <QString>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

// What one swap did to the board.
struct MoveOutcome {
    bool tested = false;     // false while shuffling: nothing locks, completion is not tested
    std::vector<int> locked; // tiles that reached home and were locked, in the order looked at
    int home = 0;            // tiles in play standing on their home cells
    bool complete = false;   // every tile in play is home
};

// The rules of a game on a board: selection, swap, lock, completion and the
// shuffle. No widgets: the main window asks it and renders what changed.
class Game {
public:
    static constexpr int ShuffleSwaps = 17;

    explicit Game(Board &board) : board_(board) {}

    // The pending selection after a click on tile k: k when nothing was
    // chosen, otherwise the swap request "first,k" (the tile chosen first
    // stays first). A click ends the shuffle's grace, even one that only
    // selects. A locked or hidden tile takes no click: nothing, and nothing
    // changes.
    std::optional<QString> select(const QString &pending, int k);

    // The two tiles of a swap request "first,second"; nothing when the text
    // is not one.
    static std::optional<std::pair<int, int>> swapRequest(const QString &request);

    // Swaps the positions of two tiles. Outside the shuffle, each that is
    // now home is repainted and locked (a tile named twice is looked at
    // twice), and the tiles at home are counted.
    MoveOutcome move(int first, int second);

    int homeCount() const;
    bool isComplete() const { return homeCount() == board_.lastTile + 1; }

    // The clean picture of a solved game: no borders, the tiles abut.
    void showSolved();

    // Seventeen pairs drawn from random, each index 1 to level (never 0),
    // the source reseeded before each pair; each pair goes to swap, which by
    // default is move().
    void shuffle(RandomSource &random, int level, const std::function<void(int, int)> &swap = {});

    // Every tile in play numbered by the cell it stands on (cell + 1).
    void numberTiles(const QFont &font);

    // A counter kept as decimal text (the moves, the seconds), one higher.
    static QString countedOnce(const QString &counter);

private:
    bool fixPlacedTile(int index);

    Board &board_;
};
