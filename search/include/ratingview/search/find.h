#pragma once

#include <cstdint>
#include <string_view>

namespace rv {

// Returns the 1-based position of the first occurrence of `needle` in `text`
// that begins at or after the 1-based position `start`, or 0 when there is
// none. Exact and case-sensitive, unit by unit. An empty needle is found at
// `start` while that lies within a non-empty text. Never throws, never
// allocates.
std::int64_t findNext(std::u16string_view text, std::u16string_view needle,
                      std::int64_t start) noexcept;

} // namespace rv
