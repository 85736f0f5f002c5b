#include "ratingview/platform/memory.h"

namespace rv {

// This system gives large pages to large buffers by itself, or not at all.
void adviseLargePages(void *, std::size_t) noexcept {}

// Pages get their memory at the first write, as they always do here.
void prefaultPages(void *, std::size_t) noexcept {}

} // namespace rv
