/*
 * Recognises uncompressed 24- and 32-bit BMP files and decodes them without the general decoder.
 * CommonBmpLayout checks the header and computes a BmpLayout: where the first stored row lies, how
 * long each padded row is, and whether rows run bottom first. It ends with rowsFit, so a returned
 * layout always has every row inside the bytes. ReadCommonBmp runs that check again, then either
 * copies every pixel into a 32-bit QImage through readWhole, or hands AreaReducer a stored-row
 * accessor and the bottomUp flag to average down to a smaller size.
 */
#include "pictures/bmp_file.h"

#include "pictures/area_reducer.h"
#include "pictures/picture_file.h"

#include <QtEndian>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace {

// Size of the file header: the pixel offset at byte 10 and the info header's length at byte 14
// both lie inside it.
constexpr qint64 FileHeaderBytes = 14;
// A 32-bit file that states its own masks is accepted only with exactly these masks, so its bytes
// lie in the order copyRow expects.
constexpr quint32 RedMask = 0x00FF0000;
constexpr quint32 GreenMask = 0x0000FF00;
constexpr quint32 BlueMask = 0x000000FF;
constexpr quint32 AlphaMask = 0xFF000000;

// Reads an unaligned little-endian value; every caller has checked the file is long enough to hold
// it.
quint32 le32(QByteArrayView b, qsizetype at)
{
    return qFromLittleEndian<quint32>(b.data() + at);
}

quint16 le16(QByteArrayView b, qsizetype at)
{
    return qFromLittleEndian<quint16>(b.data() + at);
}

// Whether the rows laid out fit in file, without a product that could
// overflow.
bool rowsFit(QByteArrayView file, const BmpLayout &layout)
{
    if (layout.width <= 0 || layout.height <= 0 || layout.rowBytes <= 0 || layout.pixelsAt < 0
        || qint64(layout.width) * layout.height > MaxPicturePixels)
        return false;
    // Dividing room by height, instead of multiplying rowBytes by height, cannot overflow. For
    // example, a room of 40 bytes over 3 rows gives 13, so rows of 12 bytes fit. The second test
    // makes sure each row holds width pixels.
    const qint64 room = qint64(file.size()) - layout.pixelsAt;
    return room >= 0 && layout.rowBytes <= room / layout.height
           && layout.rowBytes >= qint64(layout.width) * layout.bytesPerPixel;
}

// The stored row that holds picture row y.
const uchar *storedRow(QByteArrayView file, const BmpLayout &layout, int y)
{
    // Bottom first: with height 4, picture row 0 is stored row 3.
    const qint64 index = layout.bottomUp ? layout.height - 1 - y : y;
    return reinterpret_cast<const uchar *>(file.data()) + layout.pixelsAt + index * layout.rowBytes;
}

template <int BytesPerPixel, bool Alpha>
void copyRow(const uchar *from, QRgb *to, int width)
{
    for (int x = 0; x < width; ++x, from += BytesPerPixel) {
        // Stored bytes are blue, green, red and then opacity; without opacity the pixel is fully
        // opaque.
        const quint32 alpha = Alpha ? from[3] : 0xFF;
        to[x] = (alpha << 24) | (quint32(from[2]) << 16) | (quint32(from[1]) << 8) | from[0];
    }
}

QImage readWhole(QByteArrayView file, const BmpLayout &layout)
{
    QImage image(layout.width, layout.height, layout.alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    // Allocation fails for sizes Qt will not hold, so a null image is passed on.
    if (image.isNull())
        return image;
    // The image's stride and the file's rowBytes differ, so each row is addressed on its own.
    const qsizetype stride = image.bytesPerLine();
    uchar *bits = image.bits();
    for (int y = 0; y < layout.height; ++y) {
        const uchar *from = storedRow(file, layout, y);
        auto *to = reinterpret_cast<QRgb *>(bits + y * stride);
        if (layout.bytesPerPixel == 3)
            copyRow<3, false>(from, to, layout.width);
        else if (layout.alpha)
            copyRow<4, true>(from, to, layout.width);
        else
            copyRow<4, false>(from, to, layout.width);
    }
    return image;
}

} // namespace

std::optional<BmpLayout> CommonBmpLayout(QByteArrayView file)
{
    if (file.size() < FileHeaderBytes + 40 || file[0] != 'B' || file[1] != 'M')
        return std::nullopt;
    const quint32 headerBytes = le32(file, 14);
    if (headerBytes != 40 && headerBytes != 108 && headerBytes != 124)
        return std::nullopt;
    qint64 headersEnd = FileHeaderBytes + headerBytes;
    // Compression 3 means the file states its own masks.
    const bool ownMasks = le32(file, 30) == 3;
    // A larger header holds the masks itself, at bytes 54 to 65.
    if (ownMasks && headerBytes == 40)
        headersEnd += 12; // the three masks follow the header
    if (file.size() < headersEnd)
        return std::nullopt;
    // A version 5 header's last field is reserved; one that is not zero is
    // not a header of the kind read here.
    if (headerBytes == 124 && le32(file, FileHeaderBytes + 120) != 0)
        return std::nullopt;

    const qint64 width = qint32(le32(file, 18));
    const qint64 height = qint32(le32(file, 22));
    const int bits = le16(file, 28);
    const quint32 compression = le32(file, 30);
    // Negative height means top row first; INT32_MIN is refused because negating it would not fit
    // an int.
    if (le16(file, 26) != 1 || width <= 0 || height == 0 || height == qint64(INT32_MIN))
        return std::nullopt;
    BmpLayout layout;
    if (bits == 24 && compression == 0) {
        layout.bytesPerPixel = 3;
    } else if (bits == 32 && compression == 0) {
        layout.bytesPerPixel = 4;
    } else if (bits == 32 && ownMasks) {
        layout.bytesPerPixel = 4;
        // Only headers of 108 bytes or more carry an alpha mask; zero means no opacity.
        const quint32 alphaMask = headerBytes >= 108 ? le32(file, 66) : 0;
        if (le32(file, 54) != RedMask || le32(file, 58) != GreenMask || le32(file, 62) != BlueMask
            || (alphaMask != 0 && alphaMask != AlphaMask))
            return std::nullopt;
        layout.alpha = alphaMask != 0;
    } else {
        return std::nullopt;
    }
    // Pixels that would begin inside the headers: an odd file.
    layout.pixelsAt = le32(file, 10);
    if (layout.pixelsAt < headersEnd)
        return std::nullopt;
    layout.width = int(width);
    layout.height = int(height < 0 ? -height : height);
    layout.bottomUp = height > 0;
    // Rows pad to four bytes: width 5 at 24 bits gives (120 + 31) / 32 = 4 words, 16 bytes, of
    // which 15 are pixels.
    layout.rowBytes = ((width * bits + 31) / 32) * 4;
    if (!rowsFit(file, layout))
        return std::nullopt;
    return layout;
}

QImage ReadCommonBmp(QByteArrayView file, const BmpLayout &layout, QSize size)
{
    // Any layout can be passed in, so its fit is checked again; size must lie between 1 and the
    // picture's own size.
    if (!rowsFit(file, layout) || size.width() < 1 || size.height() < 1 || size.width() > layout.width
        || size.height() > layout.height)
        return QImage();
    if (size == QSize(layout.width, layout.height))
        return readWhole(file, layout);
    // Takes a stored-row index; the reducer maps picture rows through bottomUp itself.
    const auto rowAt = [&file, &layout](qint64 stored) {
        return reinterpret_cast<const uchar *>(file.data()) + layout.pixelsAt + stored * layout.rowBytes;
    };
    const QSize source(layout.width, layout.height);
    if (layout.bytesPerPixel == 3)
        return AreaReducer<3, false>::read(source, layout.bottomUp, size, rowAt);
    if (layout.alpha)
        return AreaReducer<4, true>::read(source, layout.bottomUp, size, rowAt);
    return AreaReducer<4, false>::read(source, layout.bottomUp, size, rowAt);
}
