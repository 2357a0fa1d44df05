#include "memory/large_pages.h"

#if defined(Q_OS_LINUX)
#include <sys/mman.h>
#endif

void AdviseLargePages(void *data, qsizetype size)
{
#if defined(Q_OS_LINUX) && defined(MADV_HUGEPAGE)
    constexpr quintptr LargePage = quintptr(2) << 20;
    const quintptr begin = (quintptr(data) + LargePage - 1) & ~(LargePage - 1);
    const quintptr end = (quintptr(data) + quintptr(size)) & ~(LargePage - 1);
    if (end > begin)
        madvise(reinterpret_cast<void *>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)data;
    (void)size;
#endif
}
