#pragma once

#include <cstddef>

namespace rv {

// Whether the processor has AVX2, asked once.
bool haveAvx2() noexcept;

// The x86 filters, of filter::stepsScalar()'s contract: SSE2, which every
// x86-64 has, eight UTF-16 positions or sixteen code positions a step.
std::size_t stepsSse2(const char16_t *units, std::size_t until, const char16_t *needle,
                      std::size_t length, std::size_t offset, std::size_t from,
                      std::size_t *stoppedAt, bool *gaveUp) noexcept;
std::size_t stepsSse2(const unsigned char *units, std::size_t until, const unsigned char *needle,
                      std::size_t length, std::size_t offset, std::size_t from,
                      std::size_t *stoppedAt, bool *gaveUp) noexcept;

// How many units of a candidate match the needle, from its second on: the
// first index from 1 where `text` and `needle` differ, or `length`. Built
// without the wider instructions, for every filter to call.
std::size_t sameUnits(const char16_t *needle, const char16_t *text, std::size_t length) noexcept;
std::size_t sameUnits(const unsigned char *needle, const unsigned char *text,
                      std::size_t length) noexcept;

} // namespace rv
