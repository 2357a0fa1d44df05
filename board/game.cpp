#include "board/game.h"

#include <array>
#include <cmath>

namespace {

bool isTileIndex(int index)
{
    return index >= 0 && index < Board::TileCount;
}

} // namespace

bool Game::takeClick(int k)
{
    if (!isTileIndex(k) || !board_.tiles[k].enabled || !board_.tiles[k].visible)
        return false;
    board_.shuffling = false;
    return true;
}

MoveOutcome Game::move(int first, int second)
{
    MoveOutcome outcome;
    board_.swapPositions(first, second);
    if (board_.shuffling)
        return outcome;
    outcome.tested = true;
    // A tile named twice is looked at twice; the second look finds it locked
    // and changes nothing.
    for (int index : {first, second})
        if (fixPlacedTile(index))
            outcome.locked.push_back(index);
    outcome.home = homeCount();
    outcome.complete = outcome.home == board_.lastTile + 1;
    return outcome;
}

bool Game::fixPlacedTile(int index)
{
    Tile &tile = board_.tiles[index];
    // The tag is scratch for the cell here and gets its number back after.
    const long long remembered = board_.tagsAsWholeNumbers()[index];
    tile.tag = Board::numberText(board_.cellOf(index));
    const bool home = Board::numericValue(tile.tag) == double(tile.index);
    const bool wasEnabled = tile.enabled;
    if (home) {
        // Redrawn from the region the layout cut for it, so it keeps its
        // picture and loses its number.
        board_.repaintHomeTile(index);
        tile.enabled = false;
    }
    tile.tag = QString::number(remembered);
    return home && wasEnabled;
}

int Game::homeCount() const
{
    int home = 0;
    for (int j = 0; j <= board_.lastTile; ++j)
        if (board_.isHome(j))
            ++home;
    return home;
}

void Game::showSolved()
{
    board_.setAllBorders(false);
    board_.layoutTiles();
}

void Game::shuffle(RandomSource &random, int level, const std::function<void(int, int)> &swap)
{
    for (int step = 0; step < ShuffleSwaps; ++step) {
        random.reseedFromClock();
        const int first = DrawTileIndex(random.next(), level);
        const int second = DrawTileIndex(random.next(), level);
        if (swap)
            swap(first, second);
        else
            move(first, second);
    }
}

void Game::numberTiles(const QFont &font)
{
    for (int i = 0; i <= board_.lastTile; ++i) {
        board_.tiles[i].tag = Board::numberText(board_.cellOf(i));
        board_.drawNumber(i, font);
    }
}

std::vector<GameState::Tile> Game::tileStates(const Board &board)
{
    std::vector<GameState::Tile> states;
    for (int i = 0; i <= board.lastTile && i < Board::TileCount; ++i) {
        // Off the grid only by a rounding a refit already makes.
        const double cell = board.cellOf(i);
        states.push_back({std::isfinite(cell) ? int(std::lround(cell)) : i, !board.tiles[i].enabled});
    }
    return states;
}

bool Game::restoreTiles(const std::vector<GameState::Tile> &tiles)
{
    if (int(tiles.size()) != board_.lastTile + 1 || int(tiles.size()) > Board::TileCount)
        return false;
    std::array<int, Board::TileCount> cells{};
    for (int i = 0; i < Board::TileCount; ++i)
        cells[i] = i < int(tiles.size()) ? tiles[i].cell : i;
    board_.placeOnCells(cells);
    board_.setAllEnabled(true);
    // A locked tile shows its own region, as every placed tile does.
    for (int i = 0; i < int(tiles.size()); ++i)
        if (tiles[i].locked)
            board_.tiles[i].enabled = false;
    return true;
}
