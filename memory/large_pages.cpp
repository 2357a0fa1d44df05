#include "memory/large_pages.h"

#include <cstdlib>
#include <limits>
#include <new>

#if defined(Q_OS_LINUX)
#include <sys/mman.h>
#endif

namespace {
constexpr quintptr LargePage = quintptr(2) << 20;
constexpr qsizetype LargeImageBytes = qsizetype(1) << 20;
} // namespace

void AdviseLargePages(void *data, qsizetype size)
{
#if defined(Q_OS_LINUX) && defined(MADV_HUGEPAGE)
    const quintptr begin = (quintptr(data) + LargePage - 1) & ~(LargePage - 1);
    const quintptr end = (quintptr(data) + quintptr(size)) & ~(LargePage - 1);
    if (end > begin)
        madvise(reinterpret_cast<void *>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)data;
    (void)size;
#endif
}

QByteArray LargePageBytes(qsizetype size)
{
    if (size < 0 || size > std::numeric_limits<qsizetype>::max() / 2)
        return QByteArray();
#if defined(Q_OS_LINUX) && defined(MADV_HUGEPAGE)
    if (size >= LargeImageBytes) {
        // A large page's worth longer, so that a large page begins inside;
        // the bytes before it, never touched, are dropped from the front,
        // which keeps the array where it is.
        QByteArray bytes;
        try {
            bytes = QByteArray(size + qsizetype(LargePage), Qt::Uninitialized);
        } catch (const std::bad_alloc &) {
            return QByteArray();
        }
        const qsizetype front = qsizetype((LargePage - quintptr(bytes.constData()) % LargePage) % LargePage);
        AdviseLargePages(bytes.data() + front, size);
        bytes.remove(0, front);
        bytes.truncate(size);
        return bytes;
    }
#endif
    try {
        return QByteArray(size, Qt::Uninitialized);
    } catch (const std::bad_alloc &) {
        return QByteArray();
    }
}

QImage LargePageImage(QSize size, QImage::Format format)
{
#if defined(Q_OS_LINUX) && defined(MADV_HUGEPAGE)
    const int depth = QImage::toPixelFormat(format).bitsPerPixel();
    if (size.width() > 0 && size.height() > 0 && depth > 0 && size.width() <= (1 << 20) && size.height() <= (1 << 20)) {
        // Rows padded to 32 bits, as QImage pads its own.
        const qsizetype bytesPerLine = ((qsizetype(size.width()) * depth + 31) / 32) * 4;
        const qsizetype bytes = bytesPerLine * size.height();
        if (bytes >= LargeImageBytes) {
            // aligned_alloc wants a size that is a multiple of the alignment.
            const qsizetype rounded = (bytes + qsizetype(LargePage) - 1) & ~(qsizetype(LargePage) - 1);
            if (void *data = std::aligned_alloc(LargePage, size_t(rounded))) {
                AdviseLargePages(data, bytes);
                return QImage(
                    static_cast<uchar *>(data), size.width(), size.height(), bytesPerLine, format,
                    [](void *pixels) { std::free(pixels); }, data);
            }
            return QImage();
        }
    }
#endif
    return QImage(size, format);
}
