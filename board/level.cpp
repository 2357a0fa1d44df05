#include "board/level.h"

QStringList GameLevel::fieldTexts() const
{
    QStringList texts;
    if (lastTile == 15)
        texts << QString::number(EasyLevel.lastTile);
    texts << QString::number(lastTile);
    return texts;
}

const GameLevel *LevelNamed(const QString &stored)
{
    for (const GameLevel &level : GameLevels)
        if (stored == QLatin1String(level.name))
            return &level;
    return nullptr;
}
