#include "board/game_state.h"

#include "board/records.h"

#include <QList>

#include <algorithm>

// The text form, one "name value" line each, every line ending in '\n':
//
//   tilvane-game 1
//   level 8
//   picture built-in
//   cells 0 2 1 3 4 5 6 7 8        the cell of tile 0, 1, 2, ...
//   locked 0 4                     locked tiles, increasing; "-" for none
//   selection 3                    "-" for none
//   moves 5
//   seconds 157
//   counts 1
//
// Numbers are plain decimal digits without sign or leading zero, names and
// values are separated by one blank. A new meaning gets a new mark.

namespace {

constexpr QByteArrayView Mark = "tilvane-game 1";
constexpr QByteArrayView None = "-";
constexpr int LineCount = 9;

QByteArray numbers(const QList<int> &values)
{
    if (values.isEmpty())
        return None.toByteArray();
    QByteArray text;
    for (int v : values) {
        if (!text.isEmpty())
            text += ' ';
        text += QByteArray::number(v);
    }
    return text;
}

// A whole number as toText writes it, at most max; nothing otherwise.
std::optional<qint64> number(QByteArrayView text, qint64 max)
{
    if (text.isEmpty() || text.size() > 15 || (text.size() > 1 && text.front() == '0'))
        return std::nullopt;
    qint64 value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value > max)
        return std::nullopt;
    return value;
}

// Numbers separated by one blank each, every one at most max; nothing for
// "-", which callers take as no numbers.
std::optional<QList<int>> numberList(QByteArrayView text, int max)
{
    QList<int> values;
    if (text == None)
        return values;
    for (QByteArrayView part : QByteArray::fromRawData(text.data(), text.size()).split(' ')) {
        const auto value = number(part, max);
        if (!value)
            return std::nullopt;
        values << int(*value);
    }
    return values;
}

} // namespace

bool GameState::isValid() const
{
    if (!LevelWithLastTile(LastTileOf(level)) || !RecordPicture::IsKey(picture))
        return false;
    const int count = LastTileOf(level) + 1;
    if (int(tiles.size()) != count)
        return false;
    std::vector<bool> taken(count, false);
    for (int i = 0; i < count; ++i) {
        const int cell = tiles[i].cell;
        if (cell < 0 || cell >= count || taken[cell] || (tiles[i].locked && cell != i))
            return false;
        taken[cell] = true;
    }
    if (selection && (*selection < 0 || *selection >= count))
        return false;
    return moves >= 0 && moves <= MaxCount && seconds >= 0 && seconds <= MaxCount;
}

bool GameState::allHome() const
{
    for (int i = 0; i < int(tiles.size()); ++i)
        if (tiles[i].cell != i)
            return false;
    return true;
}

bool GameState::wonAwaitingCount() const
{
    return counts && allHome() && std::any_of(tiles.cbegin(), tiles.cend(), [](const Tile &t) { return t.locked; });
}

QByteArray GameState::toText() const
{
    QList<int> cells;
    QList<int> locked;
    for (int i = 0; i < int(tiles.size()); ++i) {
        cells << tiles[i].cell;
        if (tiles[i].locked)
            locked << i;
    }
    QByteArray text = Mark.toByteArray() + '\n';
    text += "level " + QByteArray::number(LastTileOf(level)) + '\n';
    text += "picture " + picture + '\n';
    text += "cells " + numbers(cells) + '\n';
    text += "locked " + numbers(locked) + '\n';
    text += "selection " + (selection ? QByteArray::number(*selection) : None.toByteArray()) + '\n';
    text += "moves " + QByteArray::number(moves) + '\n';
    text += "seconds " + QByteArray::number(seconds) + '\n';
    text += "counts " + QByteArray(counts ? "1" : "0") + '\n';
    return text;
}

std::optional<GameState> GameState::fromText(QByteArrayView text)
{
    if (text.size() > MaxTextSize || !text.endsWith('\n'))
        return std::nullopt;
    const QList<QByteArray> lines = QByteArray::fromRawData(text.data(), text.size() - 1).split('\n');
    if (lines.size() != LineCount || lines[0] != Mark)
        return std::nullopt;
    // The value of line i, which must be named name.
    const auto value = [&lines](int i, QByteArrayView name) -> std::optional<QByteArrayView> {
        const QByteArrayView line = lines[i];
        if (line.size() <= name.size() + 1 || !line.startsWith(name) || line[name.size()] != ' ')
            return std::nullopt;
        return line.sliced(name.size() + 1);
    };
    const auto level = value(1, "level");
    const auto picture = value(2, "picture");
    const auto cells = value(3, "cells");
    const auto locked = value(4, "locked");
    const auto selection = value(5, "selection");
    const auto moves = value(6, "moves");
    const auto seconds = value(7, "seconds");
    const auto counts = value(8, "counts");
    if (!level || !picture || !cells || !locked || !selection || !moves || !seconds || !counts)
        return std::nullopt;

    GameState state;
    const auto lastTile = number(*level, 24);
    const auto levelRead = lastTile ? LevelWithLastTile(int(*lastTile)) : std::nullopt;
    if (!levelRead)
        return std::nullopt;
    state.level = *levelRead;
    const int count = LastTileOf(state.level) + 1;
    state.picture = picture->toByteArray();

    const auto cellList = numberList(*cells, count - 1);
    const auto lockList = numberList(*locked, count - 1);
    if (!cellList || cellList->size() != count || !lockList)
        return std::nullopt;
    for (int cell : *cellList)
        state.tiles.push_back(Tile{cell, false});
    for (qsizetype i = 0; i < lockList->size(); ++i) {
        // Increasing, so a tile is named once and the text is the one form.
        if (i > 0 && (*lockList)[i] <= (*lockList)[i - 1])
            return std::nullopt;
        state.tiles[(*lockList)[i]].locked = true;
    }

    if (*selection != None) {
        const auto chosen = number(*selection, count - 1);
        if (!chosen)
            return std::nullopt;
        state.selection = int(*chosen);
    }
    const auto movesRead = number(*moves, MaxCount);
    const auto secondsRead = number(*seconds, MaxCount);
    if (!movesRead || !secondsRead || (*counts != "0" && *counts != "1"))
        return std::nullopt;
    state.moves = *movesRead;
    state.seconds = *secondsRead;
    state.counts = *counts == "1";
    if (!state.isValid())
        return std::nullopt;
    return state;
}
