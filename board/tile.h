#pragma once

#include <QImage>
#include <QString>

// One tile of the board. Index is its home cell. Positions are twips and
// read back exactly as assigned; the outer size is kept in whole pixels.
class Tile {
public:
    static constexpr float BorderTwips = 15; // one pixel on each side

    int index = 0;
    float left = 0;
    float top = 0;
    bool enabled = true;
    bool visible = true;
    QString tag = QStringLiteral("255");
    // The number drawn on the surface at the shuffle, as drawn; empty once
    // the surface is painted over. A refit draws it again at the new size.
    QString shownNumber;

    float width() const { return width_; }
    float height() const { return height_; }
    void setWidth(double twipsValue);
    void setHeight(double twipsValue);

    bool border() const { return border_; }
    void setBorder(bool on);

    // Inner drawable size: the outer size less the border on both sides.
    float scaleWidth() const { return width_ - (border_ ? 2 * BorderTwips : 0); }
    float scaleHeight() const { return height_ - (border_ ? 2 * BorderTwips : 0); }

    // The persistent drawing surface of the inner area, black where nothing
    // has been drawn. Its logical size follows the inner size; it is kept at
    // devicePixelRatio device pixels per pixel.
    QImage &surface();
    const QImage &surface() const { return surface_; }
    // The device size the surface has at the present inner size.
    QSize surfaceSize() const;
    // Takes surface, made elsewhere at surfaceSize() and black, as the
    // surface; ignored at any other size.
    void adoptSurface(QImage surface);
    qreal devicePixelRatio() const { return devicePixelRatio_; }
    void setDevicePixelRatio(qreal ratio);

private:
    void fitSurface();

    float width_ = 1005;
    float height_ = 1010;
    bool border_ = true;
    qreal devicePixelRatio_ = 1;
    QImage surface_;
};
