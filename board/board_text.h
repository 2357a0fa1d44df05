#pragma once

#include "board/board.h"

#include <QString>

// The board as text, row by row: the tile standing on each cell, rows
// separated by " / ", a locked tile marked with '*', a cell that no tile or
// more than one tile occupies shown as '?'. "0 5 2 / 3 4* 1 / 6 7 8".
QString BoardText(const Board &board);
