#pragma once

#include "memory/large_pages.h"

#include <QImage>
#include <QSize>
#include <QtGlobal>

#include <algorithm>
#include <array>
#include <limits>
#include <type_traits>
#include <vector>

// Area averaging in whole numbers. Along a row of w pixels made into n,
// lengths are counted in units of 1/n of a stored pixel: stored pixel x
// covers [x n, (x + 1) n) and new pixel i covers [i w, (i + 1) w), so each
// stored pixel's share of a new one is the overlap of the two, and a new
// pixel's shares add up to w. Rows are weighed the same way, so a new
// pixel's sum is divided by w h at the end. With w h at most the pixel
// bound, the sums fit in 64 bits.
template <int BytesPerPixel, bool Alpha>
struct AreaReducer {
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

    // The new pixels along a row of w stored ones made into n: new pixel i
    // begins rem units into stored pixel x and ends endRem units into
    // stored pixel endX. The bounds are stepped through, so the loop divides
    // nothing. A new pixel is at least a stored one wide, so one that begins
    // inside stored pixel x ends beyond it.
    template <typename Take>
    static void stepRow(qint64 w, int n, Take &&take)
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
            take(i, x, rem, endX, endRem);
            x = endX;
            rem = endRem;
        }
    }

    // One stored row of w pixels into n sums.
    static void row(const uchar *from, qint64 w, int n, qint64 *sums)
    {
        stepRow(w, n, [from, n, sums](int i, qint64 x, qint64 rem, qint64 endX, qint64 endRem) {
            std::array<qint64, Channels> edges{};
            std::array<qint64, Channels> whole{};
            qint64 c = x;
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
        });
    }

    // The same for an opaque row narrow enough that a new pixel's sum of
    // one channel, at most 255 w, stays below 2^21: the three channels of
    // a stored pixel are then added in one 64-bit number, 21 bits each,
    // and a stored pixel costs one multiplication instead of three. Gives
    // exactly the sums row() gives.
    static constexpr qint64 MaxPackedWidth = ((qint64(1) << 21) - 1) / 255;

    static quint64 packed(const uchar *pixel)
    {
        return quint64(pixel[0]) | quint64(pixel[1]) << 21 | quint64(pixel[2]) << 42;
    }

    static void packedRow(const uchar *from, qint64 w, int n, quint32 *sums)
    {
        stepRow(w, n, [from, n, sums](int i, qint64 x, qint64 rem, qint64 endX, qint64 endRem) {
            constexpr quint64 Lane = (quint64(1) << 21) - 1;
            quint64 edges = 0;
            quint64 whole = 0;
            qint64 c = x;
            if (rem > 0) {
                edges += packed(from + c * BytesPerPixel) * quint64(n - rem);
                ++c;
            }
            for (; c < endX; ++c)
                whole += packed(from + c * BytesPerPixel);
            if (endRem > 0)
                edges += packed(from + endX * BytesPerPixel) * quint64(endRem);
            const quint64 total = edges + whole * quint64(n);
            sums[i * 3] = quint32(total & Lane);
            sums[i * 3 + 1] = quint32((total >> 21) & Lane);
            sums[i * 3 + 2] = quint32(total >> 42);
        });
    }

    // Reduces a picture of source's size to size (at most source in each
    // direction) from its stored rows, which rowAt hands over one at a time
    // in the order they are stored (bottom row first when bottomUp):
    // rowAt(i) for i = 0, 1, ... gives the i-th stored row's pixels, or
    // nullptr when it cannot, which ends the reading with a null image.
    template <typename RowAt>
    static QImage read(QSize source, bool bottomUp, QSize size, RowAt &&rowAt)
    {
        const qint64 w = source.width();
        const qint64 h = source.height();
        if constexpr (!Alpha) {
            // A new pixel's whole sum is at most 255 w h: in 32 bits, the
            // sums of most photographs' reductions take half the room and
            // time.
            if (w <= MaxPackedWidth && 255 * w * h <= qint64(std::numeric_limits<quint32>::max()))
                return reduce<quint32, true>(source, bottomUp, size, rowAt);
            if (w <= MaxPackedWidth)
                return reduce<qint64, true>(source, bottomUp, size, rowAt);
        }
        return reduce<qint64, false>(source, bottomUp, size, rowAt);
    }

    template <typename Sum, bool Packed, typename RowAt>
    static QImage reduce(QSize source, bool bottomUp, QSize size, RowAt &rowAt)
    {
        const int n = size.width();
        const int m = size.height();
        const qint64 w = source.width();
        const qint64 h = source.height();
        QImage image = LargePageImage(size, Alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
        if (image.isNull())
            return image;
        const qint64 area = w * h;
        const qsizetype stride = image.bytesPerLine();
        uchar *bits = image.bits();

        // The two new rows a stored row can add to, each with its sums.
        struct Pending {
            int row = -1;
            std::vector<Sum> sums;
        };
        std::array<Pending, 2> pending;
        for (Pending &p : pending)
            p.sums.assign(size_t(n) * Channels, 0);
        // Multiplied by the inverse rather than divided: exact enough for
        // sums below 2^53, and much faster.
        const double inverseArea = 1.0 / double(area);
        auto finish = [&](Pending &p) {
            auto *to = reinterpret_cast<QRgb *>(bits + p.row * stride);
            const Sum *sum = p.sums.data();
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
        auto sumsOf = [&](int row) -> Sum * {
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

        // A stored row's sums, weighed by the share of a new row it covers
        // (at most m) as they are added to that row's.
        using RowSum = std::conditional_t<Packed, quint32, qint64>;
        std::vector<RowSum> rowSums(size_t(n) * Channels);
        const auto addRow = [&rowSums](Sum *to, qint64 share) {
            const RowSum *from = rowSums.data();
            const size_t count = rowSums.size();
            if constexpr (std::is_same_v<Sum, quint32>) {
                const quint32 weight = quint32(share);
                for (size_t k = 0; k < count; ++k)
                    to[k] += from[k] * weight;
            } else {
                for (size_t k = 0; k < count; ++k)
                    to[k] += qint64(from[k]) * share;
            }
        };
        // Stored rows are taken in the file's order, which may be bottom
        // up: a new row is finished once a stored row adds to neither of
        // the rows it touches.
        for (qint64 stored = 0; stored < h; ++stored) {
            const qint64 y = bottomUp ? h - 1 - stored : stored;
            const qint64 begin = y * m;
            const int first = int(begin / h);
            const qint64 firstShare = std::min((y + 1) * m, (qint64(first) + 1) * h) - begin;
            const qint64 rest = m - firstShare;
            for (Pending &p : pending)
                if (p.row >= 0 && p.row != first && !(rest > 0 && p.row == first + 1))
                    finish(p);
            const uchar *from = rowAt(stored);
            if (!from)
                return QImage();
            if constexpr (Packed)
                packedRow(from, w, n, rowSums.data());
            else
                row(from, w, n, rowSums.data());
            addRow(sumsOf(first), firstShare);
            if (rest > 0)
                addRow(sumsOf(first + 1), rest);
        }
        for (Pending &p : pending)
            if (p.row >= 0)
                finish(p);
        return image;
    }
};
