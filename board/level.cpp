/*
 * Looks levels up in the GameLevels table by last tile or exact stored name, returning nothing or
 * nullptr when none matches.
 */
#include "board/level.h"

std::optional<Level> LevelWithLastTile(int lastTile)
{
    for (const GameLevel &level : GameLevels)
        if (level.lastTile == lastTile)
            return level.level();
    return std::nullopt;
}

std::vector<Level> GameLevel::layoutSteps() const
{
    // Normal is laid out through Easy first.
    if (level() == Level::Normal)
        return {Level::Easy, Level::Normal};
    return {level()};
}

const GameLevel *LevelNamed(const QString &stored)
{
    for (const GameLevel &level : GameLevels)
        if (stored == QLatin1String(level.name))
            return &level;
    return nullptr;
}
