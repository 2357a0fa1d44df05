#include "main_window/bmp_file.h"

#include "main_window/picture_file.h"

#include <QtEndian>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace {

constexpr qint64 FileHeaderBytes = 14;
constexpr quint32 RedMask = 0x00FF0000;
constexpr quint32 GreenMask = 0x0000FF00;
constexpr quint32 BlueMask = 0x000000FF;
constexpr quint32 AlphaMask = 0xFF000000;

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
    const qint64 room = qint64(file.size()) - layout.pixelsAt;
    return room >= 0 && layout.rowBytes <= room / layout.height
           && layout.rowBytes >= qint64(layout.width) * layout.bytesPerPixel;
}

// The stored row that holds picture row y.
const uchar *storedRow(QByteArrayView file, const BmpLayout &layout, int y)
{
    const qint64 index = layout.bottomUp ? layout.height - 1 - y : y;
    return reinterpret_cast<const uchar *>(file.data()) + layout.pixelsAt + index * layout.rowBytes;
}

template <int BytesPerPixel, bool Alpha>
void copyRow(const uchar *from, QRgb *to, int width)
{
    for (int x = 0; x < width; ++x, from += BytesPerPixel) {
        const quint32 alpha = Alpha ? from[3] : 0xFF;
        to[x] = (alpha << 24) | (quint32(from[2]) << 16) | (quint32(from[1]) << 8) | from[0];
    }
}

QImage readWhole(QByteArrayView file, const BmpLayout &layout)
{
    QImage image(layout.width, layout.height, layout.alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull())
        return image;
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

// Area averaging in whole numbers. Along a row of w pixels made into n,
// lengths are counted in units of 1/n of a stored pixel: stored pixel x
// covers [x n, (x + 1) n) and new pixel i covers [i w, (i + 1) w), so each
// stored pixel's share of a new one is the overlap of the two, and a new
// pixel's shares add up to w. Rows are weighed the same way, so a new
// pixel's sum is divided by w h at the end. With w h at most the pixel
// bound, the sums fit in 64 bits.
template <int BytesPerPixel, bool Alpha>
struct Reducer {
    static constexpr int Channels = Alpha ? 4 : 3;

    static void add(qint64 *sum, const uchar *pixel, qint64 share)
    {
        if constexpr (Alpha) {
            // Colours are averaged as they show: weighed by their opacity.
            const QRgb p = qPremultiply(qRgba(pixel[2], pixel[1], pixel[0], pixel[3]));
            sum[0] += qBlue(p) * share;
            sum[1] += qGreen(p) * share;
            sum[2] += qRed(p) * share;
            sum[3] += qAlpha(p) * share;
        } else {
            sum[0] += pixel[0] * share;
            sum[1] += pixel[1] * share;
            sum[2] += pixel[2] * share;
        }
    }

    // One stored row of w pixels into n sums. The bounds of the new pixels
    // are stepped through, x whole stored pixels and rem units each, so the
    // loop divides nothing.
    static void row(const uchar *from, qint64 w, int n, qint64 *sums)
    {
        const qint64 step = w / n;
        const qint64 stepRem = w % n;
        qint64 x = 0;
        qint64 rem = 0;
        for (int i = 0; i < n; ++i) {
            qint64 endX = x + step;
            qint64 endRem = rem + stepRem;
            if (endRem >= n) {
                ++endX;
                endRem -= n;
            }
            std::array<qint64, Channels> edges{};
            std::array<qint64, Channels> whole{};
            qint64 c = x;
            // A new pixel is at least a stored one wide, so one that begins
            // inside stored pixel x ends beyond it.
            if (rem > 0) {
                add(edges.data(), from + c * BytesPerPixel, n - rem);
                ++c;
            }
            for (; c < endX; ++c)
                add(whole.data(), from + c * BytesPerPixel, 1);
            if (endRem > 0)
                add(edges.data(), from + endX * BytesPerPixel, endRem);
            for (int k = 0; k < Channels; ++k)
                sums[i * Channels + k] = edges[k] + whole[k] * n;
            x = endX;
            rem = endRem;
        }
    }

    static QImage read(QByteArrayView file, const BmpLayout &layout, QSize size)
    {
        const int n = size.width();
        const int m = size.height();
        const qint64 w = layout.width;
        const qint64 h = layout.height;
        QImage image(size, Alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
        if (image.isNull())
            return image;
        const qint64 area = w * h;
        const qsizetype stride = image.bytesPerLine();
        uchar *bits = image.bits();

        // The two new rows a stored row can add to, each with its sums.
        struct Pending {
            int row = -1;
            std::vector<qint64> sums;
        };
        std::array<Pending, 2> pending;
        for (Pending &p : pending)
            p.sums.assign(size_t(n) * Channels, 0);
        // Multiplied by the inverse rather than divided: exact enough for
        // sums below 2^53, and much faster.
        const double inverseArea = 1.0 / double(area);
        auto finish = [&](Pending &p) {
            auto *to = reinterpret_cast<QRgb *>(bits + p.row * stride);
            const qint64 *sum = p.sums.data();
            for (int i = 0; i < n; ++i, sum += Channels) {
                const auto channel = [&](int c) {
                    return std::min<quint32>(255, quint32(double(sum[c]) * inverseArea + 0.5));
                };
                const quint32 alpha = Alpha ? channel(3) : 0xFF;
                to[i] = (alpha << 24) | (channel(2) << 16) | (channel(1) << 8) | channel(0);
            }
            std::fill(p.sums.begin(), p.sums.end(), 0);
            p.row = -1;
        };
        auto sumsOf = [&](int row) -> qint64 * {
            for (Pending &p : pending)
                if (p.row == row)
                    return p.sums.data();
            for (Pending &p : pending)
                if (p.row < 0) {
                    p.row = row;
                    return p.sums.data();
                }
            return nullptr;
        };

        std::vector<qint64> rowSums(size_t(n) * Channels);
        // Stored rows are taken in the file's order, which may be bottom
        // up: a new row is finished once a stored row adds to neither of
        // the rows it touches.
        for (qint64 stored = 0; stored < h; ++stored) {
            const qint64 y = layout.bottomUp ? h - 1 - stored : stored;
            const qint64 begin = y * m;
            const int first = int(begin / h);
            const qint64 firstShare = std::min((y + 1) * m, (qint64(first) + 1) * h) - begin;
            const qint64 rest = m - firstShare;
            for (Pending &p : pending)
                if (p.row >= 0 && p.row != first && !(rest > 0 && p.row == first + 1))
                    finish(p);
            row(reinterpret_cast<const uchar *>(file.data()) + layout.pixelsAt + stored * layout.rowBytes, w, n,
                rowSums.data());
            qint64 *to = sumsOf(first);
            for (size_t k = 0; k < rowSums.size(); ++k)
                to[k] += rowSums[k] * firstShare;
            if (rest > 0) {
                to = sumsOf(first + 1);
                for (size_t k = 0; k < rowSums.size(); ++k)
                    to[k] += rowSums[k] * rest;
            }
        }
        for (Pending &p : pending)
            if (p.row >= 0)
                finish(p);
        return image;
    }
};

} // namespace

std::optional<BmpLayout> CommonBmpLayout(QByteArrayView file)
{
    if (file.size() < FileHeaderBytes + 40 || file[0] != 'B' || file[1] != 'M')
        return std::nullopt;
    const quint32 headerBytes = le32(file, 14);
    if (headerBytes != 40 && headerBytes != 108 && headerBytes != 124)
        return std::nullopt;
    qint64 headersEnd = FileHeaderBytes + headerBytes;
    const bool ownMasks = le32(file, 30) == 3;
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
    if (le16(file, 26) != 1 || width <= 0 || height == 0 || height == qint64(INT32_MIN))
        return std::nullopt;
    BmpLayout layout;
    if (bits == 24 && compression == 0) {
        layout.bytesPerPixel = 3;
    } else if (bits == 32 && compression == 0) {
        layout.bytesPerPixel = 4;
    } else if (bits == 32 && ownMasks) {
        layout.bytesPerPixel = 4;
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
    layout.rowBytes = ((width * bits + 31) / 32) * 4;
    if (!rowsFit(file, layout))
        return std::nullopt;
    return layout;
}

QImage ReadCommonBmp(QByteArrayView file, const BmpLayout &layout, QSize size)
{
    if (!rowsFit(file, layout) || size.width() < 1 || size.height() < 1 || size.width() > layout.width
        || size.height() > layout.height)
        return QImage();
    if (size == QSize(layout.width, layout.height))
        return readWhole(file, layout);
    if (layout.bytesPerPixel == 3)
        return Reducer<3, false>::read(file, layout, size);
    if (layout.alpha)
        return Reducer<4, true>::read(file, layout, size);
    return Reducer<4, false>::read(file, layout, size);
}
