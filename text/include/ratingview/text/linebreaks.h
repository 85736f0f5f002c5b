// The fold of line breaks that the list, the store's edits and a search's needle share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace rv {

// Folds the line breaks of the `count` units at `in` (one-byte codes or
// UTF-16 units), each CR LF, lone CR or lone LF into one LF, and writes what
// is left to `out`: `in` itself, or room for `count` units that does not
// overlap it. Appends the offset of each LF written, plus `base`, to
// `breaks`. `afterCarriageReturn` says whether the unit before them was a
// CR, and is left saying it of the last. Returns how many units were
// written. Allocates the growth of `breaks`; if that throws, `out` may hold
// part of the text. Inline, so that a keystroke's one unit costs no call.
template <typename Unit>
inline std::size_t foldLineBreaks(const Unit *in, std::size_t count, Unit *out,
                                  bool &afterCarriageReturn, std::vector<std::uint32_t> &breaks,
                                  std::uint32_t base)
{
    std::size_t r = 0; // read
    std::size_t w = 0; // written; in place, behind r once a CR LF has been folded
    // Read before an in-place fold writes over it.
    const bool endsInCr = count != 0 && in[count - 1] == Unit('\r');
    if (afterCarriageReturn && count != 0 && in[0] == Unit('\n'))
        r = 1; // the LF of a CR LF whose CR ended the units before
    // One unit the slow way: a break, or a unit moved behind a CR LF. A CR
    // takes its LF along, so a line's break costs one step.
    const auto step = [&] {
        Unit c = in[r++];
        if (c == Unit('\r')) {
            c = Unit('\n');
            if (r < count && in[r] == Unit('\n'))
                ++r;
        }
        if (c == Unit('\n'))
            breaks.push_back(base + static_cast<std::uint32_t>(w));
        out[w++] = c;
    };
#if defined(__SSE2__)
    // Sixteen bytes a compare; a block without CR or LF (most of a list: a
    // line is some 70 characters) is only read, or stored once where it goes
    // (behind a folded CR LF, or into another buffer). So the pass runs at
    // the speed of memory, in the cache where the text was just written.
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
#endif
    while (r < count)
        step();
    if (count != 0)
        afterCarriageReturn = endsInCr;
    return w;
}

} // namespace rv
