/*
 * Keeps a tile's outer size in whole pixels and holds its inner drawing surface, which surface()
 * refits to surfaceSize() on each call, so a new size, border or pixel ratio takes effect at the
 * next access.
 */
#include "board/tile.h"

#include "board/twips.h"

#include <QPainter>

void Tile::setWidth(double twipsValue)
{
    width_ = twips::snapToPixel(twipsValue);
}

void Tile::setHeight(double twipsValue)
{
    height_ = twips::snapToPixel(twipsValue);
}

void Tile::setBorder(bool on)
{
    border_ = on;
}

void Tile::setDevicePixelRatio(qreal ratio)
{
    if (ratio > 0 && ratio != devicePixelRatio_) {
        devicePixelRatio_ = ratio;
        // Dropped rather than scaled: the next surface() makes a black one at the new device size.
        surface_ = QImage();
    }
}

QImage &Tile::surface()
{
    fitSurface();
    return surface_;
}

QSize Tile::surfaceSize() const
{
    const int w = std::max(0, twips::toPixels(scaleWidth()));
    const int h = std::max(0, twips::toPixels(scaleHeight()));
    // With the default border, inner width 1005 - 30 = 975 twips is 65 pixels; at ratio 1.5 that
    // is 97.5, rounded to 98.
    return QSize(qRound(w * devicePixelRatio_), qRound(h * devicePixelRatio_));
}

void Tile::adoptSurface(QImage surface)
{
    if (surface.size() == surfaceSize())
        surface_ = std::move(surface);
}

void Tile::fitSurface()
{
    const QSize device = surfaceSize();
    if (!surface_.isNull() && surface_.size() == device)
        return;
    // A resized surface keeps what was drawn at its top-left corner.
    QImage resized(device, QImage::Format_RGB32);
    resized.setDevicePixelRatio(devicePixelRatio_);
    resized.fill(Qt::black);
    if (!surface_.isNull() && !device.isEmpty()) {
        QPainter p(&resized);
        p.drawImage(QPointF(0, 0), surface_);
    }
    surface_ = resized;
}
