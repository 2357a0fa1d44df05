#pragma once

#include "board/board.h"
#include "board/game_state.h"
#include "board/random_source.h"

#include <QFont>

#include <functional>
#include <optional>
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

    // Whether a click on tile k reaches the game: a locked or hidden tile
    // takes none, and nothing changes. A click that reaches it ends the
    // shuffle's grace, even one that only selects.
    bool takeClick(int k);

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

    // The cells and locks of a board's tiles in play.
    static std::vector<GameState::Tile> tileStates(const Board &board);
    // Puts each tile in play of a board laid out at their level on its
    // cell with its own region, locked as given, the rest unlocked: the
    // board as the game it was, without the shuffle's numbers. Nothing
    // when tiles do not fit the level in play.
    bool restoreTiles(const std::vector<GameState::Tile> &tiles);

private:
    bool fixPlacedTile(int index);

    Board &board_;
};
