#pragma once

#include <cstddef>
#include <string_view>

namespace rv {

// Returns the index of the first occurrence of `needle` in `text` at or after
// `from`, or npos. The fastest way this processor has; findUnitsPlain() is
// the reference it must agree with. Needle must not be empty. Never throws,
// never allocates.
std::size_t findUnits(std::u16string_view text, std::u16string_view needle,
                      std::size_t from) noexcept;

// The same, one unit at a time, on every processor.
std::size_t findUnitsPlain(std::u16string_view text, std::u16string_view needle,
                           std::size_t from) noexcept;

} // namespace rv
