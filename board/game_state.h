#pragma once

#include "board/level.h"

#include <QByteArray>
#include <QByteArrayView>

#include <optional>
#include <vector>

// A game as a value: everything that makes one board differ from another
// at the same picture and screen. The board keeps the tiles' geometry in
// twips, which the rules work on; this is what that geometry means.
struct GameState {
    // Moves and seconds at most this: fifteen digits, as the counters write.
    static constexpr qint64 MaxCount = 999'999'999'999'999;
    // No game's text comes near this; anything longer is not one.
    static constexpr qsizetype MaxTextSize = 4096;

    struct Tile {
        int cell = 0;        // the cell it stands on
        bool locked = false; // home, and taking no more clicks
        friend bool operator==(const Tile &, const Tile &) = default;
    };

    Level level = Level::Easy;
    QByteArray picture;           // the picture as the records know it (RecordPicture)
    std::vector<Tile> tiles;      // tiles 0 to the level's last, by home cell
    std::optional<int> selection; // the tile chosen first, waiting for the second
    qint64 moves = 1;             // the counter: the swaps made, plus one
    qint64 seconds = 0;
    bool counts = false; // started by a shuffle and not yet counted for the records

    friend bool operator==(const GameState &, const GameState &) = default;

    // Whether this is a game the rules can reach: as many tiles as the
    // level has, each on a cell of its own, a lock only on a tile at home,
    // the selection a tile in play, the counters in range.
    bool isValid() const;
    // Every tile on its home cell: a board put back in order, no game left
    // to play.
    bool allHome() const;
    // Every tile home, some locked by the swap that won, and not yet
    // counted: a game won whose count in the records had not landed when it
    // was kept. (Every tile home with none locked is no game won: the
    // shuffle itself can leave a board in order.)
    bool wonAwaitingCount() const;

    // Lines of "name value", the first the format's mark; see game_state.cpp.
    QByteArray toText() const;
    // The state text holds, refused whole (nothing) unless it is exactly
    // what toText writes for a valid state.
    static std::optional<GameState> fromText(QByteArrayView text);
};
