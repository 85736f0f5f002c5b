#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace rv {

// Returns the index of the first occurrence of `needle` in `text` at or after
// `from`, or npos. The fastest way this processor has; findUnitsScalar() is
// the reference it must agree with. Needle must not be empty. Never throws,
// never allocates.
std::size_t findUnits(std::u16string_view text, std::u16string_view needle,
                      std::size_t from) noexcept;

// The same, one unit at a time, on every processor.
std::size_t findUnitsScalar(std::u16string_view text, std::u16string_view needle,
                            std::size_t from) noexcept;

// The ways of scanning: one unit at a time, eight with SSE2 and sixteen with
// AVX2 (each wider one finishing with the narrower ones).
enum class UnitScan : std::uint8_t { Scalar, Sse2, Avx2 };

// The scans this build has and this processor runs, the one findUnits() uses
// last. Never empty.
std::span<const UnitScan> unitScans() noexcept;

// findUnits() by the given scan, one of unitScans(), so that each can be held
// to the reference.
std::size_t findUnitsBy(UnitScan scan, std::u16string_view text, std::u16string_view needle,
                        std::size_t from) noexcept;

} // namespace rv
