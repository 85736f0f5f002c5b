// The block taker for processors with AVX-512 and its byte compression
// (VBMI2): as the SSSE3 one (see block_vector.h and block_loop.h), but a
// block is one vector of 64 bytes, its masks come straight out of the
// compares, and the codes at the field ends are packed by one compression
// instead of eight table shuffles. Its instructions are enabled for its
// functions alone, and the decoder uses it only where the processor has them.
#include "block_vector.h"

#define RATINGVIEW_AVX512_TARGET "avx512f,avx512bw,avx512vbmi,avx512vbmi2,bmi,bmi2,popcnt"
#define RATINGVIEW_KERNEL __attribute__((target(RATINGVIEW_AVX512_TARGET), always_inline))
#include "block_loop.h"

namespace rv::fields {

namespace {

// The trait of block_loop.h for vectors of a whole block, whose compares
// give one bit a byte.
struct Avx512
{
    using Bytes = unsigned char __attribute__((vector_size(64)));
    using Mask = std::uint64_t;
    static constexpr unsigned width = 64;

    RATINGVIEW_KERNEL static Bytes load(const unsigned char *p) noexcept
    {
        return Bytes(_mm512_loadu_si512(p));
    }
    // The zero-masking form with every lane set: the plain one starts from an
    // undefined vector, which the compiler warns of.
    RATINGVIEW_KERNEL static Bytes broadcast(__m128i table) noexcept
    {
        return Bytes(_mm512_maskz_broadcast_i32x4(0xFFFF, table));
    }
    RATINGVIEW_KERNEL static Bytes shuffle(Bytes table, Bytes index) noexcept
    {
        return Bytes(_mm512_shuffle_epi8(__m512i(table), __m512i(index)));
    }
    RATINGVIEW_KERNEL static Mask atMost(Bytes x, Bytes y) noexcept
    {
        return _mm512_cmple_epu8_mask(__m512i(x), __m512i(y));
    }
    RATINGVIEW_KERNEL static Mask equal(Bytes x, Bytes y) noexcept
    {
        return _mm512_cmpeq_epi8_mask(__m512i(x), __m512i(y));
    }
    RATINGVIEW_KERNEL static std::uint64_t bitsOf(Mask mask) noexcept { return mask; }
    RATINGVIEW_KERNEL static std::uint64_t bitsOf(Bytes bytes) noexcept
    {
        return _mm512_movepi8_mask(__m512i(bytes));
    }
    // By a permutation of the bytes, with the places below `by` zeroed.
    template <unsigned by>
    RATINGVIEW_KERNEL static Bytes movedUp(Bytes x) noexcept
    {
        const __m512i places = _mm512_sub_epi8(
            _mm512_set_epi64(0x3F3E3D3C3B3A3938, 0x3736353433323130, 0x2F2E2D2C2B2A2928,
                             0x2726252423222120, 0x1F1E1D1C1B1A1918, 0x1716151413121110,
                             0x0F0E0D0C0B0A0908, 0x0706050403020100),
            _mm512_set1_epi8(static_cast<char>(by)));
        return Bytes(_mm512_maskz_permutexvar_epi8(~std::uint64_t{0} << by, places, __m512i(x)));
    }
    // As vector::take(), with the codes at the field ends packed by one
    // compression and stored by a masked store of exactly their count, so
    // that it writes nothing past its codes.
    RATINGVIEW_KERNEL static bool take(const unsigned char *p, const vector::Block<Avx512> &block,
                                       unsigned char *&out, Run &run,
                                       const unsigned char *&next) noexcept
    {
        vector::Ends found;
        if (!vector::findEnds(p, block.masks, found))
            return false;
        next = p + found.last;
        const auto count = static_cast<unsigned>(std::popcount(found.ends));
        _mm512_mask_storeu_epi8(out, _bzhi_u64(~std::uint64_t{0}, count),
                                _mm512_maskz_compress_epi8(found.ends, __m512i(block.codes[0])));
        out += count;
        run.fields += count;
        vector::countBreaks(p, block.masks, found, run);
        return true;
    }
};

} // namespace

bool avx512Here() noexcept
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512vbmi2") &&
           __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2") &&
           __builtin_cpu_supports("popcnt");
}

RATINGVIEW_TAKER __attribute__((target(RATINGVIEW_AVX512_TARGET))) const unsigned char *
takeBlocksAvx512(const unsigned char *p, const unsigned char *end, unsigned char *&out,
                 unsigned key, Run &run) noexcept
{
    return vector::takeBlocks<Avx512>(p, end, out, key, run);
}

} // namespace rv::fields
