/*
 * Turns 64 bytes of text into four bit masks, in which bit i speaks for the byte at p + i. Each
 * pass compares sixteen bytes at once and ors its results into the next sixteen bits. A line feed
 * sets its bit among the blanks too, and a byte that is in no mask is none of the kinds looked
 * for.
 */
#pragma once

#include "../block_masks_type.h"

#include <cstdint>
#include <emmintrin.h>

namespace rv {

// Classifies the 64 bytes at p with SSE2, which every x86-64 processor has:
// sixteen bytes per instruction.
inline BlockMasks classifyBlock(const unsigned char *p) noexcept
{
    BlockMasks masks{0, 0, 0, 0};
    for (unsigned k = 0; k < 4; ++k) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 16 * k));
        const __m128i lineFeed = _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n'));
        const __m128i blank =
            _mm_or_si128(_mm_or_si128(lineFeed, _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\r'))),
                         _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(' ')),
                                      _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\t'))));
        // A digit is a byte whose distance above '0' is at most 9, unsigned.
        const __m128i fromZero = _mm_sub_epi8(bytes, _mm_set1_epi8('0'));
        // Bytes below '0' wrap round to large values: '/' gives 255, the minimum 9 differs from
        // it, and the byte is no digit.
        const __m128i digit = _mm_cmpeq_epi8(_mm_min_epu8(fromZero, _mm_set1_epi8(9)), fromZero);
        const unsigned shift = 16 * k;
        // Widened to 64 bits before the shift, which reaches 48.
        masks.digits |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(digit))}
                        << shift;
        masks.blanks |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(blank))}
                        << shift;
        masks.lineFeeds |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(lineFeed))}
                           << shift;
        const __m128i comma = _mm_cmpeq_epi8(bytes, _mm_set1_epi8(','));
        masks.commas |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(comma))}
                        << shift;
    }
    return masks;
}

} // namespace rv
