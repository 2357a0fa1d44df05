/*
 * Writes a board as one line of text: each cell, row by row, shows the index of the tile standing
 * on it, starred when disabled, with rows split by slashes.
 */
#include "board/board_text.h"

#include <QStringList>

#include <cmath>
#include <vector>

QString BoardText(const Board &board)
{
    const int n = board.gridSide();
    std::vector<int> occupant(n * n, -1);
    std::vector<int> count(n * n, 0);
    for (int i = 0; i <= board.lastTile; ++i) {
        const double cell = board.cellOf(i);
        // A fractional, infinite or off-grid cell is skipped, so that tile counts on no cell.
        if (!std::isfinite(cell) || cell != std::floor(cell) || cell < 0 || cell >= n * n)
            continue;
        occupant[int(cell)] = i;
        ++count[int(cell)];
    }
    QStringList rows;
    for (int r = 0; r < n; ++r) {
        QStringList cells;
        for (int c = 0; c < n; ++c) {
            const int k = c + n * r;
            // An empty cell, or one that several tiles share, shows a question mark.
            if (count[k] != 1) {
                cells << QStringLiteral("?");
                continue;
            }
            const Tile &t = board.tiles[occupant[k]];
            cells << QString::number(t.index) + (t.enabled ? QString() : QStringLiteral("*"));
        }
        rows << cells.join(QLatin1Char(' '));
    }
    return rows.join(QStringLiteral(" / "));
}
