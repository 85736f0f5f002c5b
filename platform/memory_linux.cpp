/*
 * Turns a buffer's address range into page-aligned madvise calls, shrunk inward for huge pages and
 * widened downward for prefaulting, and ignores their results.
 */
#include "ratingview/platform/memory.h"

#include <cstdint>
#include <sys/mman.h>

namespace rv {

void adviseLargePages(void *data, std::size_t bytes) noexcept
{
    // Transparent huge pages cover whole, aligned 2 MiB stretches only.
    constexpr std::uintptr_t hugePage = std::uintptr_t{2} << 20;
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    // Rounds up, while the end rounds down: 6 MiB starting at 3 MiB gives 4 to 8 MiB.
    const std::uintptr_t first = (begin + hugePage - 1) & ~(hugePage - 1);
    const std::uintptr_t last = (begin + bytes) & ~(hugePage - 1);
    if (last > first)
        ::madvise(reinterpret_cast<void *>(first), last - first,
                  MADV_HUGEPAGE); // a hint: failure is harmless
}

void prefaultPages(void *data, std::size_t bytes) noexcept
{
#ifdef MADV_POPULATE_WRITE
    constexpr std::uintptr_t page = 4096;
    // madvise rejects an unaligned start; the end may lie mid-page, since the kernel rounds the
    // length up.
    const auto begin = reinterpret_cast<std::uintptr_t>(data) & ~(page - 1);
    const std::uintptr_t end = reinterpret_cast<std::uintptr_t>(data) + bytes;
    if (end > begin)
        ::madvise(reinterpret_cast<void *>(begin), end - begin, MADV_POPULATE_WRITE); // a hint
#else
    (void)data;
    (void)bytes;
#endif
}

} // namespace rv
