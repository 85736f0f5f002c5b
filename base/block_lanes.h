#pragma once

#include "block_loop.h"

#include <cstdint>

// The trait of block_loop.h for the takers that move their codes together by
// byte shuffles (block_ssse3.cpp, block_avx2.cpp): vectors of one lane of
// sixteen bytes (SSSE3) or two (AVX2), each lane worked as SSSE3 works its
// one, with the same instructions at the wider vectors. Compiled, as
// block_loop.h is, for the instructions of the file that includes it.
namespace rv::fields::vector {

namespace {

template <unsigned lanes>
struct Lanes
{
    static_assert(lanes == 1 || lanes == 2);
    static constexpr unsigned width = 16 * lanes;
    // A typedef: GCC drops from an alias declaration a vector size that
    // depends on the template's parameter.
    typedef unsigned char Bytes __attribute__((vector_size(width)));
    using Mask = Bytes;

    RATINGVIEW_KERNEL static Bytes load(const unsigned char *p) noexcept
    {
        if constexpr (lanes == 1)
            return Bytes(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p)));
        else
            return Bytes(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(p)));
    }
    RATINGVIEW_KERNEL static Bytes broadcast(__m128i table) noexcept
    {
        if constexpr (lanes == 1)
            return Bytes(table);
        else
            return Bytes(_mm256_broadcastsi128_si256(table));
    }
    RATINGVIEW_KERNEL static Bytes shuffle(Bytes table, Bytes index) noexcept
    {
        if constexpr (lanes == 1)
            return Bytes(_mm_shuffle_epi8(__m128i(table), __m128i(index)));
        else
            return Bytes(_mm256_shuffle_epi8(__m256i(table), __m256i(index)));
    }
    RATINGVIEW_KERNEL static Mask equal(Bytes x, Bytes y) noexcept { return Mask(x == y); }
    RATINGVIEW_KERNEL static Mask atMost(Bytes x, Bytes y) noexcept
    {
        if constexpr (lanes == 1)
            return equal(Bytes(_mm_min_epu8(__m128i(x), __m128i(y))), x);
        else
            return equal(Bytes(_mm256_min_epu8(__m256i(x), __m256i(y))), x);
    }
    RATINGVIEW_KERNEL static std::uint64_t bitsOf(Bytes bytes) noexcept
    {
        if constexpr (lanes == 1)
            return static_cast<unsigned>(_mm_movemask_epi8(__m128i(bytes)));
        else
            return static_cast<unsigned>(_mm256_movemask_epi8(__m256i(bytes)));
    }
    // A shift within each lane. For two, the low lane is put in the high one
    // of a vector of zeros first, and the bytes shifted in from there.
    template <unsigned by>
    RATINGVIEW_KERNEL static Bytes movedUp(Bytes x) noexcept
    {
        if constexpr (lanes == 1) {
            return Bytes(_mm_slli_si128(__m128i(x), by));
        } else {
            const __m256i below = _mm256_inserti128_si256(_mm256_setzero_si256(),
                                                          _mm256_castsi256_si128(__m256i(x)), 1);
            return Bytes(_mm256_alignr_epi8(__m256i(x), below, 16 - by));
        }
    }
    // vector::take() on the codes in their lanes.
    RATINGVIEW_KERNEL static bool take(const unsigned char *p, const Block<Lanes> &block,
                                       unsigned char *&out, Run &run,
                                       const unsigned char *&next) noexcept
    {
        __m128i codes[4];
        for (unsigned k = 0; k < 4; ++k) {
            if constexpr (lanes == 1) {
                codes[k] = __m128i(block.codes[k]);
            } else {
                const __m256i two = __m256i(block.codes[k / 2]);
                codes[k] = k % 2 ? _mm256_extracti128_si256(two, 1) : _mm256_castsi256_si128(two);
            }
        }
        return vector::take(p, block.masks, codes, out, run, next);
    }
};

} // namespace

} // namespace rv::fields::vector
