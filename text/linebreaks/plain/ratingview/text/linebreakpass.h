// The fold of line breaks' pass over its units where the processor has no
// vector pass of the program's: a unit at a time. CMake picks this file or
// a vector one by the processor built for.
#pragma once

#include <cstddef>

namespace rv {

// Takes the units at `in` from `r` to `count` to `out` from `w`, each by
// `step`, which takes the unit at `r` (and the LF of a CR LF) to `w` and
// moves both on; leaves `r` at `count`. Inline, so that each caller's loop
// has it inline.
template <typename Unit, typename Step>
inline void foldLineBreakPass(const Unit *, std::size_t count, Unit *, std::size_t &r,
                              std::size_t &, Step &step)
{
    while (r < count)
        step();
}

} // namespace rv
