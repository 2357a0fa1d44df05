#pragma once

#include <QString>

#include <array>
#include <optional>
#include <vector>

// The level in play, valued as the highest tile index in play.
enum class Level : int { Easy = 8, Normal = 15, Hard = 24 };

inline constexpr int LastTileOf(Level level)
{
    return int(level);
}
// The level whose highest tile index is lastTile; nothing for any other.
std::optional<Level> LevelWithLastTile(int lastTile);

// One level of the game: how many tiles are in play, the name the settings
// store keeps for it, and the caption the completion window shows.
struct GameLevel {
    int lastTile;            // highest tile index in play
    const char *name;        // the stored "Level" value
    const char16_t *caption; // Persian

    QString nameText() const { return QString::fromLatin1(name); }
    QString captionText() const { return QString::fromUtf16(caption); }
    Level level() const { return Level(lastTile); }
    // The levels set in play, in order, to lay this level out. Normal
    // passes through Easy, which hides the tiles Hard showed.
    std::vector<Level> layoutSteps() const;
};

inline constexpr std::array<GameLevel, 3> GameLevels{{
    {8, "Easy", u"آسان"},
    {15, "Normal", u"عادى"},
    {24, "Hard", u"دشوار"},
}};

inline constexpr const GameLevel &EasyLevel = GameLevels[0];

// The level a stored "Level" value names, compared as exact text; nullptr
// for any other text.
const GameLevel *LevelNamed(const QString &stored);
