#pragma once

#include "board/tile.h"

#include <QFont>
#include <QImage>

#include <array>

// The puzzle board: 25 tiles, the working picture they are cut from, and
// the arithmetic of the layout, the cells, the swap and the home test. It
// knows nothing of widgets; the main window renders it and forwards input.
class Board {
public:
    static constexpr int TileCount = 25;
    static constexpr int Margin = 50; // twips between the container's edge and the grid

    Board();

    std::array<Tile, TileCount> tiles;
    int lastTile = 8;    // highest tile index in play: 8, 15 or 24
    int boardMargin = 0; // set by every layout
    bool shuffling = false;

    int gridSide() const;

    // The working picture: its assigned picture and its persistent surface,
    // whose size is the picture box's size.
    void assignPicture(const QImage &picture);
    const QImage &picMainPicture() const { return picMainPicture_; }
    const QImage &picMainSurface() const { return picMainSurface_; }
    float picMainWidth() const;  // twips
    float picMainHeight() const; // twips

    // --- the layout, step by step ---
    void setAllEnabled(bool enabled);
    void setAllBorders(bool border);
    // Scales the working picture, keeping its proportions, to
    // windowScaleHeight (twips) when it is taller, and to screenWidth when it
    // is (still) wider: a panorama wider than the screen would leave tiles
    // where no click reaches them. A picture that fits keeps its size.
    void fitPicMain(double windowScaleHeight, double screenWidth);
    // The size in device pixels that fitPicMain gives a picture of the given
    // size (twips) at the given density; an empty size when the picture fits
    // and keeps its own size.
    static QSize fittedPixelSize(float widthTwips, float heightTwips, double windowScaleHeight, double screenWidth,
                                 qreal density);
    // Margin, shuffling flag, level and which tiles are visible for it.
    void applyLevel(int newLastTile);
    // Sizes, places and paints tiles 0..lastTile on their home cells.
    void layoutTiles();
    // For a window or screen of another size or density: fits the working
    // picture again from its assigned picture, as a layout does, and sizes,
    // places and paints tiles 0..lastTile again on the cells they stand on,
    // each with its own region and the number it showed. The game goes on
    // as it was: cells, locks, tags, borders and visibility stay. An
    // ordered board comes out as a layout at the new size leaves it.
    void refit(double windowScaleHeight, double screenWidth);

    // Puts tiles 0..lastTile on the given cells of a laid-out board, each
    // painted with its own region: a game's board set up again.
    void placeOnCells(const std::array<int, TileCount> &cells);

    // The cell a tile stands on, in double precision.
    double cellOf(int index) const;
    // The cell as the home test sees it: written as text, read back.
    bool isHome(int index) const;

    // Swaps the positions of two tiles; everything else stays with the tile.
    void swapPositions(int first, int second);
    // Repaints a tile that reached home from the region the layout gave it.
    void repaintHomeTile(int index);

    // Tags as whole numbers, and back.
    std::array<long long, TileCount> tagsAsWholeNumbers() const;
    void restoreTags(const std::array<long long, TileCount> &tags);

    // Draws the number (cell + 1) at the tile's lower left on its surface.
    void drawNumber(int index, const QFont &font);

    // Tile surfaces are kept at this many device pixels per pixel.
    void setDevicePixelRatio(qreal ratio);
    qreal devicePixelRatio() const { return devicePixelRatio_; }

    // The text form of numbers used in tags: at most 15 significant digits,
    // no trailing zeros, whole numbers without a decimal part.
    static QString numberText(double value);
    static double numericValue(const QString &text);

private:
    // Sizes a tile for the working picture, puts it on the given cell and
    // paints its own region on it.
    void layoutTile(Tile &tile, int cell, int n);
    void sizeTiles(int n);
    void prepareTileSurfaces();
    void paintRegion(Tile &tile, double x, double y, double w, double h);
    void drawNumberText(Tile &tile, const QString &text);

    QImage picMainPicture_;
    QImage picMainSurface_;
    qreal devicePixelRatio_ = 1;
    QFont numberFont_;

    // The last fit to height, reused while picture and height stay the same.
    qint64 fitSourceKey_ = 0;
    QSize fitSize_;
    QImage fitResult_;
};
