/*
 * Rounds each size to a whole number, then steps from 0 by the texture size up to each inclusive
 * bound.
 */
#include "ui/background.h"

#include <cmath>

std::vector<QPoint> BackgroundTilePlaces(double width, double height, double textureWidth, double textureHeight)
{
    const long long w = (long long)std::nearbyint(width);
    const long long h = (long long)std::nearbyint(height);
    const long long sw = (long long)std::nearbyint(textureWidth);
    const long long sh = (long long)std::nearbyint(textureHeight);
    std::vector<QPoint> places;
    // A zero texture side would never end the loops. Width 80 with texture 40 gives columns 0, 40
    // and 80.
    if (sw <= 0 || sh <= 0 || w < 0 || h < 0)
        return places;
    for (long long x = 0; x <= w; x += sw)
        for (long long y = 0; y <= h; y += sh)
            places.emplace_back(int(x), int(y));
    return places;
}
