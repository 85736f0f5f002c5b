// The two-way string search, the scan that no text and needle can make slow:
// at most about two comparisons per text unit, O(1) room, whatever repeats in
// either. The vector filter in front of it is faster on real text; this is
// where the filter hands over once its candidates cost more than the text.
// Templates over the unit: UTF-16 units and one-byte codes alike.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace rv::twoway {

inline constexpr std::size_t none = static_cast<std::size_t>(-1);

// The first index in [from, to) where `a` and `b` differ, or `to`. Eight
// bytes a step, so that the long equal stretches of a repetitive text cost
// little.
template <typename Unit>
std::size_t mismatch(const Unit *a, const Unit *b, std::size_t from, std::size_t to) noexcept
{
    constexpr std::size_t perWord = sizeof(std::uint64_t) / sizeof(Unit);
    for (; from + perWord <= to; from += perWord) {
        std::uint64_t x;
        std::uint64_t y;
        std::memcpy(&x, a + from, sizeof x);
        std::memcpy(&y, b + from, sizeof y);
        if (x != y) {
            const std::uint64_t diff = x ^ y;
            const int bit = std::endian::native == std::endian::little ? std::countr_zero(diff)
                                                                       : std::countl_zero(diff);
            return from + static_cast<std::size_t>(bit) / (8 * sizeof(Unit));
        }
    }
    while (from < to && a[from] == b[from])
        ++from;
    return from;
}

// The critical factorization of a needle: the needle is split at `suffix`
// into a left and a right part, and `period` is the period the search may
// shift by once the right part matched. `periodic` says the whole needle
// has that period, so that a shift can remember what already matched.
struct Factors
{
    std::size_t suffix = 0;
    std::size_t period = 1;
    bool periodic = true;
};

// The maximal suffix of `needle` under the order `less` (or its reverse),
// and its period. Linear.
template <typename Unit, bool reversed>
std::size_t maximalSuffix(const Unit *needle, std::size_t length, std::size_t *period) noexcept
{
    std::size_t best = none; // one before the suffix's start
    std::size_t j = 0;
    std::size_t k = 1;
    std::size_t p = 1;
    while (j + k < length) {
        const Unit a = needle[j + k];
        const Unit b = needle[best + k];
        if (reversed ? b < a : a < b) {
            j += k;
            k = 1;
            p = j - best;
        } else if (a == b) {
            if (k != p) {
                ++k;
            } else {
                j += p;
                k = 1;
            }
        } else {
            best = j++;
            k = p = 1;
        }
    }
    *period = p;
    return best;
}

// Linear in the needle, no room. `length` is at least 1.
template <typename Unit>
Factors factorize(const Unit *needle, std::size_t length) noexcept
{
    std::size_t period = 1;
    std::size_t reversedPeriod = 1;
    const std::size_t forward = maximalSuffix<Unit, false>(needle, length, &period);
    const std::size_t backward = maximalSuffix<Unit, true>(needle, length, &reversedPeriod);
    Factors factors;
    // The later of the two suffixes is critical (none + 1 is 0).
    if (backward + 1 < forward + 1) {
        factors.suffix = forward + 1;
    } else {
        factors.suffix = backward + 1;
        period = reversedPeriod;
    }
    factors.periodic = factors.suffix + period <= length &&
                       std::memcmp(needle, needle + period, factors.suffix * sizeof(Unit)) == 0;
    factors.period =
        factors.periodic ? period : std::max(factors.suffix, length - factors.suffix) + 1;
    return factors;
}

// The first match that begins in [from, until) and ends within the text's
// `size` units, or `none`; *stoppedAt is the first position not yet ruled
// out (at least `until`) when there is none, so that a caller may go on from
// there. The right part is compared first, left to right from `suffix`; a
// mismatch there shifts past it, a whole match of it settles the position
// by the left part and shifts by the period. Each text unit is compared at
// most about twice. After a shift of one or two, `skip(j, until)` may move
// j on to the first position (or `until`) where the right part's first
// units stand: a vector scan where a mismatch at once would move one unit a
// step.
template <typename Unit, typename Skip>
std::size_t search(const Unit *text, std::size_t size, const Unit *needle, std::size_t length,
                   const Factors &factors, std::size_t from, std::size_t until,
                   std::size_t *stoppedAt, Skip skip) noexcept
{
    const std::size_t last = size - length; // callers keep length <= size
    until = std::min(until, last + 1);
    std::size_t j = from;
    std::size_t memory = 0; // units of the needle known to match at j
    while (j < until) {
        const Unit *at = text + j;
        std::size_t i = mismatch(needle, at, std::max(factors.suffix, memory), length);
        if (i < length) {
            j += i - factors.suffix + 1;
            memory = 0;
            if (i < factors.suffix + 2 && j < until)
                j = skip(j, until);
            continue;
        }
        const std::size_t low = factors.periodic ? memory : 0;
        if (factors.suffix <= low ||
            std::memcmp(needle + low, at + low, (factors.suffix - low) * sizeof(Unit)) == 0)
            return j;
        j += factors.period;
        memory = factors.periodic ? length - factors.period : 0;
    }
    *stoppedAt = j;
    return none;
}

// The same without a skip.
template <typename Unit>
std::size_t search(const Unit *text, std::size_t size, const Unit *needle, std::size_t length,
                   const Factors &factors, std::size_t from, std::size_t until,
                   std::size_t *stoppedAt) noexcept
{
    return search(text, size, needle, length, factors, from, until, stoppedAt,
                  [](std::size_t j, std::size_t) { return j; });
}

} // namespace rv::twoway
