// The fold of line breaks that the list, the store's edits and a search's needle share.
#pragma once

// The pass over the units that this processor runs, in a file of its own
// that CMake chose.
#include "ratingview/text/linebreakpass.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace rv {

// The fold of the two below: calls `noteBreak(w)` for each LF it writes, at
// `w` of `out`. Inline, and `noteBreak` with it, so that each fold is one loop.
template <typename Unit, typename NoteBreak>
inline std::size_t foldLineBreaksNoting(const Unit *in, std::size_t count, Unit *out,
                                        bool &afterCarriageReturn, NoteBreak noteBreak)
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
            noteBreak(w);
        out[w++] = c;
    };
    foldLineBreakPass(in, count, out, r, w, step);
    if (count != 0)
        afterCarriageReturn = endsInCr;
    return w;
}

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
    return foldLineBreaksNoting(in, count, out, afterCarriageReturn, [&](std::size_t w) {
        breaks.push_back(base + static_cast<std::uint32_t>(w));
    });
}

// The same fold for a text whose line breaks nobody looks up (a search's
// needle): indexes none. Allocates nothing.
template <typename Unit>
inline std::size_t foldLineBreaks(const Unit *in, std::size_t count, Unit *out,
                                  bool &afterCarriageReturn) noexcept
{
    return foldLineBreaksNoting(in, count, out, afterCarriageReturn, [](std::size_t) {});
}

} // namespace rv
