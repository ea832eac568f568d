/*
 * Advises only the 2 MiB blocks lying wholly inside the array.
 */
#include "HugePages.h"

#include <cstdint>
#include <sys/mman.h>

void AdviseHugePages(const void* data, size_t bytes) {
#ifdef MADV_HUGEPAGE
    constexpr uintptr_t kHuge = uintptr_t{2} << 20;
    const auto first = reinterpret_cast<uintptr_t>(data);
    // Start rounds up, end down: 1 to 5 MiB becomes 2 to 4.
    const uintptr_t begin = (first + kHuge - 1) & ~(kHuge - 1);
    const uintptr_t end = (first + bytes) & ~(kHuge - 1);
    if (end > begin)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
}
