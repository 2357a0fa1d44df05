#include "memory/large_pages.h"

#include <cstdlib>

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
