// The fold of line breaks' pass over its units on x86-64, whose every
// processor has SSE2: sixteen bytes a compare. CMake picks this file or the
// plain one by the processor built for.
#pragma once

#include <cstddef>
#include <cstring>
#include <emmintrin.h>

namespace rv {

// Takes the units at `in` from `r` to `count` to `out` from `w`, and hands
// each CR or LF among them to `step`, which takes the unit at `r` (and the
// LF of a CR LF) to `w` and moves both on; leaves `r` at `count`. A block
// without CR or LF (most of a list: a line is some 70 characters) is only
// read, or stored once where it goes (behind a folded CR LF, or into another
// buffer), so the pass runs at the speed of memory, in the cache where the
// text was just written. Inline, so that each caller's loop has it inline.
template <typename Unit, typename Step>
inline void foldLineBreakPass(const Unit *in, std::size_t count, Unit *out, std::size_t &r,
                              std::size_t &w, Step &step)
{
    constexpr std::size_t lanes = 16 / sizeof(Unit);
    const auto equal = [](__m128i v, __m128i u) {
        if constexpr (sizeof(Unit) == 1)
            return _mm_cmpeq_epi8(v, u);
        else
            return _mm_cmpeq_epi16(v, u);
    };
    const __m128i lf = sizeof(Unit) == 1 ? _mm_set1_epi8('\n') : _mm_set1_epi16(u'\n');
    const __m128i cr = sizeof(Unit) == 1 ? _mm_set1_epi8('\r') : _mm_set1_epi16(u'\r');
    while (r + lanes <= count) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + r));
        const int mask = _mm_movemask_epi8(_mm_or_si128(equal(v, lf), equal(v, cr)));
        if (mask == 0) {
            if (out + w != in + r)
                _mm_storeu_si128(reinterpret_cast<__m128i *>(out + w), v);
            r += lanes;
            w += lanes;
            continue;
        }
        // Move the units before the first CR or LF, then that one the slow
        // way, and go on from just after it.
        const std::size_t before =
            static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask))) / sizeof(Unit);
        if (before != 0) {
            if (out + w != in + r)
                std::memmove(out + w, in + r, before * sizeof(Unit));
            r += before;
            w += before;
        }
        step();
    }
    // The last units, fewer than a block.
    while (r < count)
        step();
}

} // namespace rv
