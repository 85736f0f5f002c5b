// The SSE2 filter, which every x86-64 has, and the question whether the
// processor has AVX2 for the wider one.
#include "units_x86.h"

#include "steps.h"

#include <emmintrin.h>

namespace rv {

namespace {

// Set while this file's statics are initialized; a search run earlier, from another file's
// initializer, would read false and take the SSE2 filter.
const bool processorHasAvx2 = __builtin_cpu_supports("avx2");

// The 16-byte vector for vectorSteps(), which joins the masks of four into one 64-bit mask a step.
template <typename Unit>
struct Sse2Lanes
{
    using Vector = __m128i;
    static constexpr std::size_t bytes = 16;
    static Vector splat(Unit unit) noexcept
    {
        if constexpr (sizeof(Unit) == 2)
            return _mm_set1_epi16(static_cast<short>(unit));
        else
            return _mm_set1_epi8(static_cast<char>(unit));
    }
    static Vector load(const Unit *units) noexcept
    {
        return _mm_loadu_si128(reinterpret_cast<const __m128i *>(units));
    }
    // One bit a byte, so a UTF-16 lane that passes sets two: lane 3 gives bits 6 and 7, and the
    // caller halves the lowest, 6, to get position 3 back. Both compares must hold in the same
    // lane for it to count.
    static unsigned pass(Vector heads, Vector first, Vector seconds, Vector second) noexcept
    {
        if constexpr (sizeof(Unit) == 2)
            return static_cast<unsigned>(_mm_movemask_epi8(
                _mm_and_si128(_mm_cmpeq_epi16(heads, first), _mm_cmpeq_epi16(seconds, second))));
        else
            return static_cast<unsigned>(_mm_movemask_epi8(
                _mm_and_si128(_mm_cmpeq_epi8(heads, first), _mm_cmpeq_epi8(seconds, second))));
    }
};

} // namespace

bool haveAvx2() noexcept
{
    return processorHasAvx2;
}

// Reads up to `until` + `offset` units, which the caller must keep within the text. From 0 to 110
// it takes three steps of 32 positions and one of 8, then leaves *stoppedAt at 104.
std::size_t stepsSse2(const char16_t *units, std::size_t until, const char16_t *needle,
                      std::size_t length, std::size_t offset, std::size_t from,
                      std::size_t *stoppedAt, bool *gaveUp) noexcept
{
    return vectorSteps<Sse2Lanes<char16_t>>(units, until, needle, length, offset, from, stoppedAt,
                                            gaveUp);
}

std::size_t stepsSse2(const unsigned char *units, std::size_t until, const unsigned char *needle,
                      std::size_t length, std::size_t offset, std::size_t from,
                      std::size_t *stoppedAt, bool *gaveUp) noexcept
{
    return vectorSteps<Sse2Lanes<unsigned char>>(units, until, needle, length, offset, from,
                                                 stoppedAt, gaveUp);
}

} // namespace rv
