#pragma once

#include <cstddef>

namespace rv {

// The bulk of the x86 unit scan, sixteen positions a step. Built with AVX2 on
// and called only where the processor has it; it takes plain pointers, so
// that no inline function of a shared header is built here with instructions
// another processor may lack. Returns the index of the first match at or after
// `from` that it saw, or `size`; sets *stoppedAt to where the steps ended, for
// the caller to scan the rest. `length` is at least 1.
std::size_t stepsAvx2(const char16_t *units, std::size_t size, const char16_t *needle,
                      std::size_t length, std::size_t from, std::size_t *stoppedAt) noexcept;

} // namespace rv
