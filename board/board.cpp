#include "board/board.h"

#include "board/twips.h"
#include "memory/large_pages.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>
#include <vector>

Board::Board()
{
    // As the window is created: a 5 x 5 arrangement, bordered, enabled.
    for (int i = 0; i < TileCount; ++i) {
        Tile &t = tiles[i];
        t.index = i;
        t.left = float(120 + 1080 * (i % 5));
        t.top = float(120 + 1080 * (i / 5));
        t.setWidth(1005);
        t.setHeight(1010);
    }
}

int Board::gridSide() const
{
    return int(std::lround(std::sqrt(double(lastTile + 1))));
}

void Board::assignPicture(const QImage &picture)
{
    picMainPicture_ = picture;
    picMainSurface_ = picture;
}

// Sizes are in device-independent pixels: a picture may carry more device
// pixels than that (a built-in picture for high-density screens, or a photo
// fitted at the screen's density).
float Board::picMainWidth() const
{
    return twips::fromPixels(picMainSurface_.width() / picMainSurface_.devicePixelRatio());
}

float Board::picMainHeight() const
{
    return twips::fromPixels(picMainSurface_.height() / picMainSurface_.devicePixelRatio());
}

void Board::setAllEnabled(bool enabled)
{
    for (Tile &t : tiles)
        t.enabled = enabled;
}

void Board::setAllBorders(bool border)
{
    for (Tile &t : tiles)
        t.setBorder(border);
}

QSize Board::fittedPixelSize(float widthTwips, float heightTwips, double windowScaleHeight, double screenWidth,
                             qreal density)
{
    float h = heightTwips;
    float w = widthTwips;
    bool scaled = false;
    if (heightTwips > windowScaleHeight) {
        const float ratio = float(windowScaleHeight / heightTwips);
        h = ratio * heightTwips;
        w = ratio * widthTwips;
        scaled = true;
    }
    if (w > screenWidth) {
        const float ratio = float(screenWidth / widthTwips);
        h = ratio * heightTwips;
        w = ratio * widthTwips;
        scaled = true;
    }
    if (!scaled)
        return QSize();
    const QSize logical(twips::toPixels(twips::snapToPixel(w)), twips::toPixels(twips::snapToPixel(h)));
    if (logical.isEmpty())
        return QSize();
    // Keep as many device pixels as the screen shows, where the source has them.
    return logical * std::max<qreal>(1, density);
}

void Board::fitPicMain(double windowScaleHeight, double screenWidth)
{
    const QSize target =
        fittedPixelSize(picMainWidth(), picMainHeight(), windowScaleHeight, screenWidth, devicePixelRatio_);
    if (target.isEmpty())
        return;
    const qreal density = std::max<qreal>(1, devicePixelRatio_);

    // The fitted picture depends only on the source and the target size; a
    // shuffle re-runs this with both unchanged, so keep the last result.
    const qint64 key = picMainPicture_.cacheKey();
    if (key != fitSourceKey_ || target != fitSize_ || fitResult_.isNull()) {
        fitResult_ = picMainPicture_.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        fitResult_.setDevicePixelRatio(density);
        fitSourceKey_ = key;
        fitSize_ = target;
    }
    picMainSurface_ = fitResult_;
}

void Board::applyLevel(int newLastTile)
{
    boardMargin = Margin;
    shuffling = false;
    lastTile = newLastTile;
    if (lastTile == 8) {
        for (int i = 9; i <= 24; ++i)
            tiles[i].visible = false;
    } else if (lastTile == 15) {
        for (int i = 9; i <= 15; ++i)
            tiles[i].visible = true;
    } else if (lastTile == 24) {
        for (int i = 9; i <= 24; ++i)
            tiles[i].visible = true;
    }
}

void Board::layoutTiles()
{
    const int n = gridSide();
    if (n <= 0)
        return;
    sizeTiles(n);
    for (int i = 0; i <= lastTile && i < TileCount; ++i)
        layoutTile(tiles[i], i, n);
}

void Board::sizeTiles(int n)
{
    for (int i = 0; i <= lastTile && i < TileCount; ++i) {
        tiles[i].setWidth(picMainWidth() / n);
        tiles[i].setHeight(picMainHeight() / n);
    }
    prepareTileSurfaces();
}

// A new picture or level gives every tile a new size at once. Their new
// surfaces are made in one block of memory, asked of the system in large
// pages where it offers them: a large photograph's tiles are megabytes,
// and filling them page by page costs more than drawing them.
void Board::prepareTileSurfaces()
{
    const int count = std::min(lastTile + 1, TileCount);
    if (count < 2)
        return;
    const QSize size = tiles[0].surfaceSize();
    if (size.isEmpty())
        return;
    std::vector<int> unfit;
    for (int i = 0; i < count; ++i) {
        const Tile &t = tiles[i];
        if (t.surfaceSize() == size && t.surface().size() != size)
            unfit.push_back(i);
    }
    if (unfit.size() < 2)
        return;
    // One image as tall as all the surfaces together; each surface is a
    // band of it, and holds it until the surface goes.
    const QImage block = LargePageImage(QSize(size.width(), size.height() * int(unfit.size())), QImage::Format_RGB32);
    if (block.isNull())
        return; // each tile then makes its own as it is drawn
    const qsizetype bytesPerLine = block.bytesPerLine();
    const qsizetype each = bytesPerLine * size.height();
    // Written through the bands only, never through the block itself, which
    // so never detaches from them.
    uchar *next = const_cast<uchar *>(block.constBits());
    for (int i : unfit) {
        QImage surface(
            next, size.width(), size.height(), bytesPerLine, QImage::Format_RGB32,
            [](void *holder) { delete static_cast<QImage *>(holder); }, new QImage(block));
        surface.setDevicePixelRatio(tiles[i].devicePixelRatio());
        surface.fill(Qt::black);
        tiles[i].adoptSurface(std::move(surface));
        next += each;
    }
}

void Board::refit(double windowScaleHeight, double screenWidth)
{
    const int n = gridSide();
    if (n <= 0)
        return;
    // The cells first: they are read from the positions at the old size.
    std::array<int, TileCount> cells{};
    for (int i = 0; i <= lastTile && i < TileCount; ++i) {
        const double cell = cellOf(i);
        cells[i] = std::isfinite(cell) ? int(std::lround(cell)) : i;
    }
    picMainSurface_ = picMainPicture_;
    fitPicMain(windowScaleHeight, screenWidth);
    sizeTiles(n);
    for (int i = 0; i <= lastTile && i < TileCount; ++i) {
        Tile &t = tiles[i];
        const QString number = t.shownNumber;
        layoutTile(t, cells[i], n);
        if (!number.isEmpty())
            drawNumberText(t, number);
    }
}

void Board::placeOnCells(const std::array<int, TileCount> &cells)
{
    const int n = gridSide();
    if (n <= 0)
        return;
    for (int i = 0; i <= lastTile && i < TileCount; ++i) {
        tiles[i].shownNumber.clear();
        layoutTile(tiles[i], cells[i], n);
    }
}

// The tile's size is set already (sizeTiles).
void Board::layoutTile(Tile &t, int cell, int n)
{
    const float sw = t.scaleWidth();
    const float sh = t.scaleHeight();
    t.left = sw * float(cell % n) + float(boardMargin);
    t.top = sh * float(cell / n) + float(boardMargin);
    paintRegion(t, double(sw) * (t.index % n), double(sh) * (t.index / n), sw, sh);
}

double Board::cellOf(int index) const
{
    const Tile &t = tiles[index];
    const double c = (double(t.left) - boardMargin) / double(t.scaleWidth());
    const double r = (double(t.top) - boardMargin) / double(t.scaleHeight());
    return c + gridSide() * r;
}

bool Board::isHome(int index) const
{
    return numericValue(numberText(cellOf(index))) == double(tiles[index].index);
}

void Board::swapPositions(int first, int second)
{
    Tile &a = tiles[first];
    Tile &b = tiles[second];
    const float top = a.top;
    const float left = a.left;
    a.top = b.top;
    a.left = b.left;
    b.top = top;
    b.left = left;
}

void Board::repaintHomeTile(int index)
{
    // The same region the layout cut for this tile (inner-size steps), so a
    // bordered tile keeps its picture and only loses its number.
    Tile &t = tiles[index];
    const int n = gridSide();
    const double sw = t.scaleWidth();
    const double sh = t.scaleHeight();
    paintRegion(t, sw * (t.index % n), sh * (t.index / n), sw, sh);
}

std::array<long long, Board::TileCount> Board::tagsAsWholeNumbers() const
{
    std::array<long long, TileCount> tags{};
    for (int i = 0; i < TileCount; ++i) {
        const double v = numericValue(tiles[i].tag);
        tags[i] = std::isfinite(v) ? std::llround(v) : 0;
    }
    return tags;
}

void Board::restoreTags(const std::array<long long, TileCount> &tags)
{
    for (int i = 0; i < TileCount; ++i)
        tiles[i].tag = QString::number(tags[i]);
}

void Board::drawNumber(int index, const QFont &font)
{
    numberFont_ = font;
    // A number is printed with a blank where its sign would be.
    drawNumberText(tiles[index], QLatin1Char(' ') + numberText(numericValue(tiles[index].tag) + 1));
}

void Board::drawNumberText(Tile &t, const QString &text)
{
    QImage &surface = t.surface();
    if (surface.isNull())
        return;
    QPainter p(&surface);
    p.setFont(numberFont_);
    p.setPen(Qt::black);
    const QFontMetricsF metrics(numberFont_, &surface);
    const double x = twips::toPixelsF(10);
    const double y = twips::toPixelsF(t.height()) - metrics.height();
    p.drawText(QPointF(x, y + metrics.ascent()), text);
    t.shownNumber = text;
}

void Board::setDevicePixelRatio(qreal ratio)
{
    devicePixelRatio_ = ratio;
    for (Tile &t : tiles)
        t.setDevicePixelRatio(ratio);
}

QString Board::numberText(double value)
{
    if (value == 0)
        return QStringLiteral("0"); // no "-0"
    return QString::number(value, 'g', 15);
}

double Board::numericValue(const QString &text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    return ok ? v : std::nan("");
}

void Board::paintRegion(Tile &tile, double x, double y, double w, double h)
{
    tile.shownNumber.clear();
    QImage &surface = tile.surface();
    if (surface.isNull())
        return;
    QPainter p(&surface);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    const QRectF target(0, 0, twips::toPixelsF(w), twips::toPixelsF(h));
    p.fillRect(target, Qt::black);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The source rectangle counts the picture's own device pixels.
    const qreal scale = picMainSurface_.devicePixelRatio();
    p.drawImage(target, picMainSurface_,
                QRectF(twips::toPixelsF(x) * scale, twips::toPixelsF(y) * scale, twips::toPixelsF(w) * scale,
                       twips::toPixelsF(h) * scale));
}
