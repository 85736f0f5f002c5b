#pragma once

#include <cstddef>

namespace rv {

// Asks the system to back the large buffer at `data` of `bytes` bytes with
// large pages where it can, so that filling it for the first time takes a few
// hundred page faults instead of tens of thousands. A hint only: the contents
// and the program's behaviour stay the same, and it does nothing where the
// system offers no such thing. Never throws, never allocates.
void adviseLargePages(void *data, std::size_t bytes) noexcept;

// Asks the system to give the pages of the `bytes` bytes at `data`, memory
// the caller owns, their memory now, as a first write would, so that the
// first write later costs no page fault. Contents stay as they are. A hint
// only: does nothing where the system cannot do it. Never throws, never
// allocates.
void prefaultPages(void *data, std::size_t bytes) noexcept;

} // namespace rv
