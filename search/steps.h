// The vector filter's loop, for each vector file to build with its own
// instructions: everything here has internal linkage, so that no function
// built with AVX2 can stand in for one another file built without it.
// `Lanes` gives the vector: `Vector`, `bytes`, splat(), load() and pass(),
// the byte mask of the positions whose two tested units both match.
#pragma once

#include "budget.h"
#include "units_x86.h"

#include <cstddef>
#include <cstdint>

namespace rv {
namespace {

// A step tests `Lanes::bytes` bytes of positions at once: a position can
// begin a match only where the needle's first unit and its unit at `offset`
// both stand at the right distance, and two compares test that for every
// position of the step. Real text rarely passes both, so the loop runs at
// memory speed and the full comparison runs only on the few candidates left;
// filter::stepsScalar() has the contract.
template <typename Lanes, typename Unit>
std::size_t vectorSteps(const Unit *units, std::size_t until, const Unit *needle,
                        std::size_t length, std::size_t offset, std::size_t from,
                        std::size_t *stoppedAt, bool *gaveUp) noexcept
{
    constexpr std::size_t none = static_cast<std::size_t>(-1);
    constexpr std::size_t lanes = Lanes::bytes / sizeof(Unit);
    const typename Lanes::Vector first = Lanes::splat(needle[0]);
    const typename Lanes::Vector second = Lanes::splat(needle[offset]);
    const auto pass = [&](std::size_t at) -> std::uint64_t {
        return Lanes::pass(Lanes::load(units + at), first, Lanes::load(units + at + offset),
                           second);
    };
    std::size_t work = 0;
    // Compares the candidates of `mask`, a bit a byte from `at` on; true
    // once the search has ended (found, or given up) with *result.
    const auto candidates = [&](std::uint64_t mask, std::size_t at, std::size_t *result) {
        while (mask) {
            const std::size_t candidate =
                at + static_cast<std::size_t>(__builtin_ctzll(mask)) / sizeof(Unit);
            const std::size_t same = sameUnits(needle, units + candidate, length);
            if (same == length) {
                *result = candidate;
                return true;
            }
            work += same + budget::candidateCost;
            if (work > budget::perPosition * (candidate - from) + budget::slack) {
                *stoppedAt = candidate + 1;
                *gaveUp = true;
                *result = none;
                return true;
            }
            mask &= mask - 1;
            if (sizeof(Unit) == 2)
                mask &= mask - 1; // a UTF-16 lane sets two bits
        }
        return false;
    };
    std::size_t result = none;
    std::size_t at = from;
    // Sixty-four bytes of positions a step, their masks joined into one, so
    // that the usual step without a candidate costs one branch.
    constexpr std::size_t vectors = 64 / Lanes::bytes;
    for (; at + vectors * lanes <= until; at += vectors * lanes) {
        std::uint64_t mask = 0;
        for (std::size_t v = 0; v < vectors; ++v)
            mask |= pass(at + v * lanes) << (v * Lanes::bytes);
        if (mask && candidates(mask, at, &result))
            return result;
    }
    for (; at + lanes <= until; at += lanes)
        if (candidates(pass(at), at, &result))
            return result;
    *stoppedAt = at;
    *gaveUp = false;
    return none;
}

} // namespace
} // namespace rv
