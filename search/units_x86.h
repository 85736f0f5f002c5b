#pragma once

#include <cstddef>
#include <string_view>

namespace rv {

// Whether the processor has AVX2, asked once.
bool haveAvx2() noexcept;

// The x86 scans, as findUnits() (see units.h): eight positions a step with
// SSE2, which every x86-64 has, or sixteen with AVX2 first, which only the
// processors of haveAvx2() may run.
std::size_t findUnitsSse2(std::u16string_view text, std::u16string_view needle,
                          std::size_t from) noexcept;
std::size_t findUnitsAvx2(std::u16string_view text, std::u16string_view needle,
                          std::size_t from) noexcept;

} // namespace rv
