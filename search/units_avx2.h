#pragma once

#include <cstddef>

namespace rv {

// The AVX2 filters, of filter::stepsScalar()'s contract: sixteen UTF-16
// positions or thirty-two code positions a step. Built with AVX2 on and
// called only where the processor has it; they take plain pointers, so that
// no inline function of a shared header is built here with instructions
// another processor may lack.
std::size_t stepsAvx2(const char16_t *units, std::size_t until, const char16_t *needle,
                      std::size_t length, std::size_t offset, std::size_t from,
                      std::size_t *stoppedAt, bool *gaveUp) noexcept;
std::size_t stepsAvx2(const unsigned char *units, std::size_t until, const unsigned char *needle,
                      std::size_t length, std::size_t offset, std::size_t from,
                      std::size_t *stoppedAt, bool *gaveUp) noexcept;

} // namespace rv
