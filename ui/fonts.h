#pragma once

#include <QFont>

// The windows ask for "Tahoma" with the Arabic character set. The game ships
// its own free font covering Persian and Latin and uses it for that name on
// every machine, so the Persian texts look the same everywhere.
QFont TahomaFont(double pointSize, bool bold = false);

// Loads the shipped fonts (once) and returns their families.
QStringList ShippedFontFamilies();
