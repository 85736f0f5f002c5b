#pragma once

#include "words.h"

#include <cstdint>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define RATINGVIEW_HAVE_SSE2_MASKS 1
#endif

namespace rv {

// One bit for each of 64 bytes of base file, first byte lowest.
struct BlockMasks
{
    std::uint64_t digits;
    std::uint64_t blanks; // space, tab, CR, LF
    std::uint64_t lineFeeds;
    std::uint64_t carriageReturns;
    std::uint64_t commas;
};

// Classifies the 64 bytes at p eight at a time in 64-bit words: builds on any
// processor.
inline BlockMasks classifyBlockPortable(const unsigned char *p) noexcept
{
    BlockMasks masks{0, 0, 0, 0, 0};
    for (unsigned k = 0; k < 8; ++k) {
        const std::uint64_t word = words::loadLittle64(p + 8 * k);
        const std::uint64_t lineFeed = words::bytesEqual(word, '\n');
        const std::uint64_t carriageReturn = words::bytesEqual(word, '\r');
        const std::uint64_t blank = lineFeed | carriageReturn | words::bytesEqual(word, ' ') |
                                    words::bytesEqual(word, '\t');
        masks.digits |= words::gatherTopBits(words::digitBytes(word)) << (8 * k);
        masks.blanks |= words::gatherTopBits(blank) << (8 * k);
        masks.lineFeeds |= words::gatherTopBits(lineFeed) << (8 * k);
        masks.carriageReturns |= words::gatherTopBits(carriageReturn) << (8 * k);
        masks.commas |= words::gatherTopBits(words::bytesEqual(word, ',')) << (8 * k);
    }
    return masks;
}

#if RATINGVIEW_HAVE_SSE2_MASKS
// Classifies the 64 bytes at p with SSE2, which every x86-64 processor has:
// sixteen bytes per instruction.
inline BlockMasks classifyBlockSse2(const unsigned char *p) noexcept
{
    BlockMasks masks{0, 0, 0, 0, 0};
    for (unsigned k = 0; k < 4; ++k) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 16 * k));
        const __m128i lineFeed = _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n'));
        const __m128i carriageReturn = _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\r'));
        const __m128i blank =
            _mm_or_si128(_mm_or_si128(lineFeed, carriageReturn),
                         _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(' ')),
                                      _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\t'))));
        // A digit is a byte whose distance above '0' is at most 9, unsigned.
        const __m128i fromZero = _mm_sub_epi8(bytes, _mm_set1_epi8('0'));
        const __m128i digit = _mm_cmpeq_epi8(_mm_min_epu8(fromZero, _mm_set1_epi8(9)), fromZero);
        const __m128i comma = _mm_cmpeq_epi8(bytes, _mm_set1_epi8(','));
        const auto bits = [](__m128i m) {
            return std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(m))};
        };
        const unsigned shift = 16 * k;
        masks.digits |= bits(digit) << shift;
        masks.blanks |= bits(blank) << shift;
        masks.lineFeeds |= bits(lineFeed) << shift;
        masks.carriageReturns |= bits(carriageReturn) << shift;
        masks.commas |= bits(comma) << shift;
    }
    return masks;
}
#endif

// The classifier the decoder uses: the vector one where the processor has
// it. The tests hold both to a byte-by-byte reading on every machine that
// builds them.
inline BlockMasks classifyBlock(const unsigned char *p) noexcept
{
#if RATINGVIEW_HAVE_SSE2_MASKS
    return classifyBlockSse2(p);
#else
    return classifyBlockPortable(p);
#endif
}

} // namespace rv
