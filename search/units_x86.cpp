#include "units_x86.h"

#include "ratingview/search/units.h"
#include "units_avx2.h"

#include <bit>
#include <cstring>
#include <emmintrin.h>

namespace rv {

namespace {

const bool processorHasAvx2 = __builtin_cpu_supports("avx2");

// The SSE2 steps from `at` on, then the scalar scan of the last few positions.
// Eight candidate positions a step: a position can begin a match only where
// the needle's first unit and its last unit both stand at the right distance,
// and two compares of sixteen bytes test that for eight positions at once.
// Real text rarely passes both, so the loop runs at memory speed and the full
// comparison runs only on the few candidates left.
std::size_t scanFrom(std::u16string_view text, std::u16string_view needle, std::size_t at) noexcept
{
    const std::size_t size = text.size();
    const std::size_t length = needle.size();
    const char16_t *units = text.data();
    const char16_t *rest = needle.data() + 1;
    const std::size_t restBytes = (length - 1) * sizeof(char16_t);
    const __m128i first = _mm_set1_epi16(static_cast<short>(needle.front()));
    const __m128i last = _mm_set1_epi16(static_cast<short>(needle.back()));
    for (; at + length - 1 + 8 <= size; at += 8) {
        const __m128i heads = _mm_loadu_si128(reinterpret_cast<const __m128i *>(units + at));
        const __m128i tails =
            _mm_loadu_si128(reinterpret_cast<const __m128i *>(units + at + length - 1));
        unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(
            _mm_and_si128(_mm_cmpeq_epi16(heads, first), _mm_cmpeq_epi16(tails, last))));
        while (mask) {
            const std::size_t candidate = at + static_cast<std::size_t>(std::countr_zero(mask)) / 2;
            if (std::memcmp(units + candidate + 1, rest, restBytes) == 0)
                return candidate;
            mask &= mask - 1; // each lane sets two bits
            mask &= mask - 1;
        }
    }
    return findUnitsScalar(text, needle, at);
}

bool outOfReach(std::u16string_view text, std::u16string_view needle, std::size_t from) noexcept
{
    return needle.size() > text.size() || from > text.size() - needle.size();
}

} // namespace

bool haveAvx2() noexcept
{
    return processorHasAvx2;
}

std::size_t findUnitsSse2(std::u16string_view text, std::u16string_view needle,
                          std::size_t from) noexcept
{
    if (outOfReach(text, needle, from))
        return std::u16string_view::npos;
    return scanFrom(text, needle, from);
}

// Sixteen positions a step while they last, then eight.
std::size_t findUnitsAvx2(std::u16string_view text, std::u16string_view needle,
                          std::size_t from) noexcept
{
    if (outOfReach(text, needle, from))
        return std::u16string_view::npos;
    std::size_t at = from;
    const std::size_t found =
        stepsAvx2(text.data(), text.size(), needle.data(), needle.size(), from, &at);
    if (found != text.size())
        return found;
    return scanFrom(text, needle, at);
}

} // namespace rv
