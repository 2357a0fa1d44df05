#pragma once

#include <QByteArrayView>
#include <QImage>
#include <QSize>

#include <optional>

// The common kind of BMP file, as editors and cameras' software save it:
// uncompressed 24- or 32-bit pixels (the standard masks when a 32-bit file
// states its own), under a header of 40, 108 or 124 bytes, stored either
// bottom row first or top row first. These are read here, faster than the
// general decoder and straight to a smaller size when one is wanted; every
// other kind (palettes, run lengths, 16 bits, other masks, odd headers) is
// left to the general decoder.
struct BmpLayout {
    qint64 pixelsAt = 0; // offset of the first stored row
    qint64 rowBytes = 0; // stored row, padding included
    int width = 0;
    int height = 0;
    int bytesPerPixel = 3;
    bool bottomUp = true;
    bool alpha = false; // the fourth byte of a pixel is its opacity
};

// The layout of the picture in a BMP file's bytes when it is of the common
// kind and all its rows are there; nothing otherwise. Looks at the header
// only.
std::optional<BmpLayout> CommonBmpLayout(QByteArrayView file);

// Decodes the picture laid out as layout says in file at size (at most its
// own size in each direction): at its own size pixel for pixel, as the
// general decoder would, and smaller by averaging the area of the picture
// each new pixel covers. A transparent picture comes out premultiplied when
// reduced. A null image when the layout does not fit the bytes or size is
// not one it can be read at.
QImage ReadCommonBmp(QByteArrayView file, const BmpLayout &layout, QSize size);
