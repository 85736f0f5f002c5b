// The AVX2 filter: the SSE2 one at twice the width.
#include "units_avx2.h"

#include "steps.h"

#include <immintrin.h>

namespace rv {

namespace {

// The 32-byte vector that vectorSteps() is built over; two of them make up its 64-byte step.
template <typename Unit>
struct Avx2Lanes
{
    using Vector = __m256i;
    static constexpr std::size_t bytes = 32;
    // The cast to a signed type keeps the bits, and the lanes are only compared for equality, so
    // units of 0x8000 and above match correctly.
    static Vector splat(Unit unit) noexcept
    {
        if constexpr (sizeof(Unit) == 2)
            return _mm256_set1_epi16(static_cast<short>(unit));
        else
            return _mm256_set1_epi8(static_cast<char>(unit));
    }
    // Unaligned, since a scan may start at any unit and the second load is shifted by `offset`.
    static Vector load(const Unit *units) noexcept
    {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(units));
    }
    // The result must be unsigned: a match in the last byte sets bit 31, and a negative int
    // widened to the caller's 64-bit mask would set bits 32 to 63 too, false candidates in the
    // step's second vector.
    static unsigned pass(Vector heads, Vector first, Vector seconds, Vector second) noexcept
    {
        if constexpr (sizeof(Unit) == 2)
            return static_cast<unsigned>(_mm256_movemask_epi8(_mm256_and_si256(
                _mm256_cmpeq_epi16(heads, first), _mm256_cmpeq_epi16(seconds, second))));
        else
            return static_cast<unsigned>(_mm256_movemask_epi8(_mm256_and_si256(
                _mm256_cmpeq_epi8(heads, first), _mm256_cmpeq_epi8(seconds, second))));
    }
};

} // namespace

// Stops short of `until` by up to 15 positions: from 0 to 100 it tests 96 and leaves *stoppedAt at
// 96.
std::size_t stepsAvx2(const char16_t *units, std::size_t until, const char16_t *needle,
                      std::size_t length, std::size_t offset, std::size_t from,
                      std::size_t *stoppedAt, bool *gaveUp) noexcept
{
    return vectorSteps<Avx2Lanes<char16_t>>(units, until, needle, length, offset, from, stoppedAt,
                                            gaveUp);
}

std::size_t stepsAvx2(const unsigned char *units, std::size_t until, const unsigned char *needle,
                      std::size_t length, std::size_t offset, std::size_t from,
                      std::size_t *stoppedAt, bool *gaveUp) noexcept
{
    return vectorSteps<Avx2Lanes<unsigned char>>(units, until, needle, length, offset, from,
                                                 stoppedAt, gaveUp);
}

} // namespace rv
