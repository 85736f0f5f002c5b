#include "units_avx2.h"

#include <cstring>
#include <immintrin.h>

namespace rv {

// As the SSE2 scan beside it, at twice the width: the needle's first and last
// unit are tested at sixteen positions at once and only candidates that pass
// both are compared in full.
std::size_t stepsAvx2(const char16_t *units, std::size_t size, const char16_t *needle,
                      std::size_t length, std::size_t from, std::size_t *stoppedAt) noexcept
{
    const __m256i first = _mm256_set1_epi16(static_cast<short>(needle[0]));
    const __m256i last = _mm256_set1_epi16(static_cast<short>(needle[length - 1]));
    const std::size_t restBytes = (length - 1) * sizeof(char16_t);
    std::size_t at = from;
    for (; at + length - 1 + 16 <= size; at += 16) {
        const __m256i heads = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(units + at));
        const __m256i tails =
            _mm256_loadu_si256(reinterpret_cast<const __m256i *>(units + at + length - 1));
        unsigned mask = static_cast<unsigned>(_mm256_movemask_epi8(
            _mm256_and_si256(_mm256_cmpeq_epi16(heads, first), _mm256_cmpeq_epi16(tails, last))));
        while (mask) {
            const std::size_t candidate = at + static_cast<std::size_t>(__builtin_ctz(mask)) / 2;
            if (std::memcmp(units + candidate + 1, needle + 1, restBytes) == 0) {
                *stoppedAt = at;
                return candidate;
            }
            mask &= mask - 1; // each lane sets two bits
            mask &= mask - 1;
        }
    }
    *stoppedAt = at;
    return size;
}

} // namespace rv
