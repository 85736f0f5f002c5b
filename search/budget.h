// How much comparing the filter may do before it hands a stretch of the text
// to the two-way search: shared by every filter, the vector ones included,
// as plain constants so that a file built with other instructions takes no
// function from here.
#pragma once

#include <cstddef>

namespace rv::budget {

// What a candidate costs beyond the units it compares: the call and the
// branch that found it, in compared units.
inline constexpr std::size_t candidateCost = 8;
// The filter gives up once its candidates cost more than this many units a
// position it passed over, plus `slack`, so that a few long near-misses on
// real text do not hand it over.
inline constexpr std::size_t perPosition = 2;
inline constexpr std::size_t slack = 1024;
// How many positions (at least the needle's length) the two-way search takes
// before the filter tries again.
inline constexpr std::size_t twoWayStretch = std::size_t{1} << 16;

} // namespace rv::budget
