// The search of one stored run, as every scan runs it: a filter that tests
// two units of the needle at each position and compares only the positions
// that pass, and the two-way search for the stretches where too many pass.
// The filter is what makes real text fast; the hand-over is what keeps a
// repetitive text and needle (one letter a million times, a needle of that
// letter with one other) linear: the filter gives up once its comparisons
// cost more than about twice the positions it passed, and the two-way search
// takes a stretch of at least the needle's length before the filter tries
// again, twice as long a stretch each time it gives up again.
#pragma once

#include "budget.h"
#include "twoway.h"

#include <algorithm>
#include <cstddef>

namespace rv::filter {

// Where the filter tests its second unit: the last one that differs from the
// first, so that a needle of one letter with one other in it is filtered by
// the other, which a repetitive text rarely has at the right distance; the
// last unit when all are the same.
template <typename Unit>
std::size_t secondOffset(const Unit *needle, std::size_t length) noexcept
{
    for (std::size_t i = length - 1; i > 0; --i)
        if (needle[i] != needle[0])
            return i;
    return length - 1;
}

// The filter one position at a time, as every processor runs it; the vector
// filters share its contract: candidates [from, until), `none` or the match,
// *stoppedAt the first position not ruled out, *gaveUp once the comparisons
// outgrow the budget (budget.h).
template <typename Unit>
std::size_t stepsScalar(const Unit *units, std::size_t until, const Unit *needle,
                        std::size_t length, std::size_t offset, std::size_t from,
                        std::size_t *stoppedAt, bool *gaveUp) noexcept
{
    const Unit first = needle[0];
    const Unit second = needle[offset];
    std::size_t work = 0;
    for (std::size_t at = from; at < until; ++at) {
        if (units[at] != first || units[at + offset] != second)
            continue;
        const std::size_t same = twoway::mismatch(needle, units + at, 1, length);
        if (same == length)
            return at;
        work += same + budget::candidateCost;
        if (work > budget::perPosition * (at - from) + budget::slack) {
            *stoppedAt = at + 1;
            *gaveUp = true;
            return twoway::none;
        }
    }
    *stoppedAt = until;
    *gaveUp = false;
    return twoway::none;
}

// A filter of the stepsScalar() contract, wider steps that leave the last
// few positions to the caller (*gaveUp false and *stoppedAt short of until).
template <typename Unit>
using Steps = std::size_t (*)(const Unit *units, std::size_t until, const Unit *needle,
                              std::size_t length, std::size_t offset, std::size_t from,
                              std::size_t *stoppedAt, bool *gaveUp) noexcept;

// The index of the first match at or after `from` in the `size` units of
// `text`, or `none`. `steps` is the filter (a vector one, or stepsScalar).
// Linear in the units after `from`, whatever they and the needle hold: the
// two-way search's factorization is asked for only once the filter gives up, and
// each time it gives up again the two-way search takes twice the stretch.
// `factorize()` gives the needle's factorization, asked at most once.
template <typename Unit, typename Factorize>
std::size_t find(Steps<Unit> steps, const Unit *text, std::size_t size, const Unit *needle,
                 std::size_t length, std::size_t from, Factorize factorize) noexcept
{
    if (length == 0 || length > size || from > size - length)
        return twoway::none;
    const std::size_t end = size - length + 1; // one past the last position a match may begin
    const std::size_t offset = secondOffset(needle, length);
    twoway::Factors factors;
    bool factored = false;
    std::size_t stretch = std::max(length, budget::twoWayStretch);
    std::size_t at = from;
    while (at < end) {
        bool gaveUp = false;
        std::size_t found = steps(text, end, needle, length, offset, at, &at, &gaveUp);
        if (found == twoway::none && !gaveUp && at < end)
            found = stepsScalar(text, end, needle, length, offset, at, &at, &gaveUp);
        if (found != twoway::none || !gaveUp)
            return found;
        if (!factored) {
            factors = factorize();
            factored = true;
        }
        // Where the two-way search would move one unit a step, the filter
        // skips to where the right part's first two units stand.
        const std::size_t pair = std::min<std::size_t>(2, length - factors.suffix);
        const Unit *rightText = text + factors.suffix;
        const Unit *right = needle + factors.suffix;
        const auto skip = [&](std::size_t j, std::size_t until) {
            bool always = false;
            std::size_t next = steps(rightText, until, right, pair, pair - 1, j, &j, &always);
            if (next == twoway::none && j < until)
                next = stepsScalar(rightText, until, right, pair, pair - 1, j, &j, &always);
            return next == twoway::none ? until : next;
        };
        const std::size_t until = end - at > stretch ? at + stretch : end;
        found = twoway::search(text, size, needle, length, factors, at, until, &at, skip);
        if (found != twoway::none)
            return found;
        stretch = stretch < end / 2 ? stretch * 2 : end;
    }
    return twoway::none;
}

// The two-way search alone over [from, end), for the tests to hold it to the
// plain scan without a text that makes the filter give up.
template <typename Unit>
std::size_t findTwoWay(const Unit *text, std::size_t size, const Unit *needle, std::size_t length,
                       std::size_t from) noexcept
{
    if (length == 0 || length > size || from > size - length)
        return twoway::none;
    std::size_t stopped = from;
    return twoway::search(text, size, needle, length, twoway::factorize(needle, length), from, size,
                          &stopped);
}

} // namespace rv::filter
