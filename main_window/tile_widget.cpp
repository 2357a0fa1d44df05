/*
 * Shows one Tile as a child widget. sync() copies the tile's twips position, size and visibility
 * into the widget and schedules a repaint. paintEvent draws the tile's surface over black, inset
 * one pixel inside a border when there is one. Press and release go to clicks_; a release it
 * counts as a click emits clicked by index, and every move emits pointerMoved.
 */
#include "main_window/tile_widget.h"

#include "board/tile.h"
#include "board/twips.h"

#include <QMouseEvent>
#include <QPainter>

TileWidget::TileWidget(Tile &tile, QWidget *parent) : QWidget(parent), tile_(tile)
{
    setMouseTracking(true);
    // Valid because paintEvent fills the whole rect black before drawing, so Qt need not erase the
    // background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TileWidget::sync()
{
    const QRect place = twips::toPixelRect(tile_.left, tile_.top, tile_.width(), tile_.height());
    if (geometry() != place)
        setGeometry(place);
    // isVisibleTo compares against the parent, so the tile's visibility is kept in step even while
    // the window itself is hidden.
    if (isVisibleTo(parentWidget()) != tile_.visible)
        setVisible(tile_.visible);
    update();
}

void TileWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const int inset = tile_.border() ? 1 : 0;
    p.fillRect(rect(), Qt::black);
    const QImage &surface = tile_.surface();
    if (!surface.isNull())
        p.drawImage(QPointF(inset, inset), surface);
    if (tile_.border()) {
        p.setPen(QPen(Qt::black, 1));
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void TileWidget::mousePressEvent(QMouseEvent *event)
{
    clicks_.press(this, event);
    event->accept();
}

void TileWidget::mouseReleaseEvent(QMouseEvent *event)
{
    const bool click = clicks_.release(this, event);
    // A locked or hidden tile takes no clicks.
    if (click && tile_.enabled && tile_.visible)
        emit clicked(tile_.index);
}

void TileWidget::mouseMoveEvent(QMouseEvent *event)
{
    // Mouse tracking set in the constructor makes this fire even with no button held.
    emit pointerMoved(tile_.index);
    QWidget::mouseMoveEvent(event);
}
