#pragma once

#include <QPoint>
#include <vector>

// Where copies of the background texture go, in twips: columns left to
// right from 0 while x <= width, rows top to bottom while y <= height (both
// bounds inclusive). The counters are 64-bit, so any screen is covered.
std::vector<QPoint> BackgroundTilePlaces(double width, double height, double textureWidth, double textureHeight);
