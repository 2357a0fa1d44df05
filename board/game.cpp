#include "board/game.h"

namespace {

bool isTileIndex(int index)
{
    return index >= 0 && index < Board::TileCount;
}

} // namespace

std::optional<QString> Game::select(const QString &pending, int k)
{
    if (!isTileIndex(k) || !board_.tiles[k].enabled || !board_.tiles[k].visible)
        return std::nullopt;
    board_.shuffling = false;
    if (pending.isEmpty())
        return QString::number(k);
    return pending + QLatin1Char(',') + QString::number(k);
}

std::optional<std::pair<int, int>> Game::swapRequest(const QString &request)
{
    const int comma = request.indexOf(QLatin1Char(','));
    bool firstOk = false;
    bool secondOk = false;
    const int first = request.left(comma).trimmed().toInt(&firstOk);
    const int second = request.mid(comma + 1).trimmed().toInt(&secondOk);
    if (comma >= 0 && firstOk && secondOk && isTileIndex(first) && isTileIndex(second))
        return std::make_pair(first, second);
    return std::nullopt;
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

QString Game::countedOnce(const QString &counter)
{
    // Read as the hidden fields read their text: not a number counts as 0.
    return QString::number(qint64(counter.toDouble()) + 1);
}
