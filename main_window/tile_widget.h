#pragma once

#include "ui/click_tracker.h"

#include <QWidget>

class Tile;

// Shows one tile of the board: its border and its surface, at the tile's
// position. Clicks on an enabled, visible tile are forwarded by index.
class TileWidget : public QWidget {
    Q_OBJECT
public:
    TileWidget(Tile &tile, QWidget *parent);

    // Takes position, size, visibility and picture from the tile.
    void sync();

signals:
    void clicked(int index);
    void pointerMoved(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    Tile &tile_;
    ClickTracker clicks_{ClickTracker::OtherButtonPress::Cancels};
};
