// The block taker for processors with AVX2: as the SSSE3 one (see
// block_vector.h), 32 bytes a vector. Its instructions are enabled for its
// functions alone, and the decoder uses it only where the processor has them.
#include "block_vector.h"

#define RATINGVIEW_AVX2 __attribute__((target("avx2,bmi,bmi2,popcnt"), always_inline))

namespace rv::fields {

namespace {

using vector::Block;

RATINGVIEW_AVX2 inline __m256i load(const unsigned char *p) noexcept
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
}

RATINGVIEW_AVX2 inline __m256i broadcast(__m128i table) noexcept
{
    return _mm256_broadcastsi128_si256(table);
}

RATINGVIEW_AVX2 inline unsigned bitsOf(__m256i mask) noexcept
{
    return static_cast<unsigned>(_mm256_movemask_epi8(mask));
}

struct Tables
{
    __m256i tens, hundreds, aboveCodeOffsets, blanks, key;
};

// vector::readSixteen() on 32 bytes.
RATINGVIEW_AVX2 inline __m256i readThirtyTwo(__m256i x, __m256i x1, __m256i x2,
                                             const Tables &tables, std::uint64_t (&bits)[5],
                                             unsigned shift) noexcept
{
    const __m256i zero = _mm256_set1_epi8('0');
    const __m256i units = _mm256_sub_epi8(x, zero);
    const __m256i before1 = _mm256_sub_epi8(x1, zero);
    const __m256i before2 = _mm256_or_si256(_mm256_sub_epi8(x2, zero),
                                            _mm256_and_si256(before1, _mm256_set1_epi8(-128)));
    const __m256i lastTwo = _mm256_add_epi8(_mm256_shuffle_epi8(tables.tens, before1), units);
    const __m256i codes = _mm256_xor_si256(
        _mm256_add_epi8(_mm256_shuffle_epi8(tables.hundreds, before2), lastTwo), tables.key);
    const __m256i aboveCode =
        _mm256_add_epi8(_mm256_shuffle_epi8(tables.aboveCodeOffsets, before2), lastTwo);
    const __m256i digits = _mm256_cmpeq_epi8(_mm256_min_epu8(units, _mm256_set1_epi8(9)), units);
    const __m256i blanks = _mm256_cmpeq_epi8(_mm256_shuffle_epi8(tables.blanks, x), x);
    bits[0] |= std::uint64_t{bitsOf(digits)} << shift;
    bits[1] |= std::uint64_t{bitsOf(_mm256_or_si256(digits, blanks))} << shift;
    bits[2] |= std::uint64_t{bitsOf(_mm256_cmpeq_epi8(x, _mm256_set1_epi8('\n')))} << shift;
    bits[3] |= std::uint64_t{bitsOf(_mm256_cmpeq_epi8(x, _mm256_set1_epi8('\r')))} << shift;
    bits[4] |= std::uint64_t{bitsOf(aboveCode)} << shift;
    return codes;
}

// Reads the block at p. Before the first block of a run, zeros stand for the
// bytes before p (p follows no digit, and they may lie outside the piece),
// moved in by a shift within each lane of 128 bits, from the low lane put in
// the high one; everywhere else the bytes one and two places before are
// loaded again, which costs less than moving them in: before a later block
// they are the blanks and digits of the one before, and p still follows no
// digit.
template <bool first>
RATINGVIEW_AVX2 inline Block readBlock(const unsigned char *p, const Tables &tables) noexcept
{
    std::uint64_t bits[5] = {0, 0, 0, 0, 0};
    const __m256i low = load(p);
    __m256i lowCodes;
    if (first) {
        const __m256i below =
            _mm256_inserti128_si256(_mm256_setzero_si256(), _mm256_castsi256_si128(low), 1);
        lowCodes = readThirtyTwo(low, _mm256_alignr_epi8(low, below, 15),
                                 _mm256_alignr_epi8(low, below, 14), tables, bits, 0);
    } else {
        lowCodes = readThirtyTwo(low, load(p - 1), load(p - 2), tables, bits, 0);
    }
    const __m256i highCodes =
        readThirtyTwo(load(p + 32), load(p + 31), load(p + 30), tables, bits, 32);
    return {bits[0],
            bits[1],
            bits[2],
            bits[3],
            bits[4],
            {_mm256_castsi256_si128(lowCodes), _mm256_extracti128_si256(lowCodes, 1),
             _mm256_castsi256_si128(highCodes), _mm256_extracti128_si256(highCodes, 1)}};
}

} // namespace

bool avx2Here() noexcept
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
           __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
}

// As takeBlocksSsse3().
__attribute__((target("avx2,bmi,bmi2,popcnt"))) const unsigned char *
takeBlocksAvx2(const unsigned char *p, const unsigned char *end, unsigned char *&out, unsigned key,
               Run &run) noexcept
{
    const vector::Tables narrow = vector::loadTables(key);
    const Tables tables{broadcast(narrow.tens), broadcast(narrow.hundreds),
                        broadcast(narrow.aboveCodeOffsets), broadcast(narrow.blanks),
                        broadcast(narrow.key)};
    Run local = run;
    unsigned char *o = out;
    const unsigned char *next = p;
    if (end - p >= 72 && vector::take(p, readBlock<true>(p, tables), o, local, next)) {
        p = next;
        while (end - p >= 72 && vector::take(p, readBlock<false>(p, tables), o, local, next)) {
            vector::prefetchAhead(p);
            p = next;
        }
    }
    run = local;
    out = o;
    return p;
}

} // namespace rv::fields
