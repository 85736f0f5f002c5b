// The block taker for processors with AVX-512 and its byte compression
// (VBMI2): as the SSSE3 one (see block_vector.h), but a block is one vector
// of 64 bytes, its masks come straight out of the compares, and the codes at
// the field ends are packed by one compression instead of eight table
// shuffles. Its instructions are enabled for its functions alone, and the
// decoder uses it only where the processor has them.
#include "block_vector.h"

#define RATINGVIEW_AVX512_TARGET "avx512f,avx512bw,avx512vbmi,avx512vbmi2,bmi,bmi2,popcnt"
#define RATINGVIEW_AVX512 __attribute__((target(RATINGVIEW_AVX512_TARGET), always_inline))

namespace rv::fields {

namespace {

RATINGVIEW_AVX512 inline __m512i load(const unsigned char *p) noexcept
{
    return _mm512_loadu_si512(p);
}

struct Tables
{
    __m512i tens, hundreds, aboveCodeOffsets, blanks, key;
};

// A block of 64 bytes read: its masks, one bit a byte, first byte lowest,
// and the code at the last digit of each number (see vector::Block).
struct Block
{
    std::uint64_t digits, digitsOrBlanks, lineFeeds, carriageReturns, aboveCode;
    __m512i codes;
};

// The bytes of x moved up `by` places (1 or 2), zeros below: the bytes
// before the first block of a run, which may lie outside the piece.
RATINGVIEW_AVX512 inline __m512i movedUp(__m512i x, unsigned by) noexcept
{
    const __m512i places =
        _mm512_sub_epi8(_mm512_set_epi64(0x3F3E3D3C3B3A3938, 0x3736353433323130, 0x2F2E2D2C2B2A2928,
                                         0x2726252423222120, 0x1F1E1D1C1B1A1918, 0x1716151413121110,
                                         0x0F0E0D0C0B0A0908, 0x0706050403020100),
                        _mm512_set1_epi8(static_cast<char>(by)));
    return _mm512_maskz_permutexvar_epi8(~std::uint64_t{0} << by, places, x);
}

// Reads the block at p as vector::readSixteen() reads sixteen bytes. Before
// a later block than the first of a run, the bytes one and two places before
// are loaded again, as the other takers do.
template <bool first>
RATINGVIEW_AVX512 inline Block readBlock(const unsigned char *p, const Tables &tables) noexcept
{
    const __m512i x = load(p);
    const __m512i x1 = first ? movedUp(x, 1) : load(p - 1);
    const __m512i x2 = first ? movedUp(x, 2) : load(p - 2);
    const __m512i zero = _mm512_set1_epi8('0');
    const __m512i units = _mm512_sub_epi8(x, zero);
    const __m512i before1 = _mm512_sub_epi8(x1, zero);
    const __m512i before2 = _mm512_or_si512(_mm512_sub_epi8(x2, zero),
                                            _mm512_and_si512(before1, _mm512_set1_epi8(-128)));
    const __m512i lastTwo = _mm512_add_epi8(_mm512_shuffle_epi8(tables.tens, before1), units);
    const __m512i codes = _mm512_xor_si512(
        _mm512_add_epi8(_mm512_shuffle_epi8(tables.hundreds, before2), lastTwo), tables.key);
    const __m512i aboveCode =
        _mm512_add_epi8(_mm512_shuffle_epi8(tables.aboveCodeOffsets, before2), lastTwo);
    const std::uint64_t digits = _mm512_cmple_epu8_mask(units, _mm512_set1_epi8(9));
    const std::uint64_t blanks = _mm512_cmpeq_epi8_mask(_mm512_shuffle_epi8(tables.blanks, x), x);
    return {digits,
            digits | blanks,
            _mm512_cmpeq_epi8_mask(x, _mm512_set1_epi8('\n')),
            _mm512_cmpeq_epi8_mask(x, _mm512_set1_epi8('\r')),
            _mm512_movepi8_mask(aboveCode),
            codes};
}

// As vector::take(), with the codes at the field ends packed by one
// compression and stored by a masked store of exactly their count, so that
// it writes nothing past its codes.
RATINGVIEW_AVX512 inline bool take(const unsigned char *p, const Block &block, unsigned char *&out,
                                   Run &run, const unsigned char *&next) noexcept
{
    vector::Ends found;
    if (!vector::findEnds(p, block.digits, block.digitsOrBlanks, block.aboveCode, found))
        return false;
    next = p + found.last;
    const auto count = static_cast<unsigned>(std::popcount(found.ends));
    _mm512_mask_storeu_epi8(out, _bzhi_u64(~std::uint64_t{0}, count),
                            _mm512_maskz_compress_epi8(found.ends, block.codes));
    out += count;
    run.fields += count;
    vector::countBreaks(p, block.lineFeeds, block.carriageReturns, found, run);
    return true;
}

// The zero-masking form with every lane set: the plain one starts from an
// undefined vector, which the compiler warns of.
RATINGVIEW_AVX512 inline __m512i broadcast(__m128i table) noexcept
{
    return _mm512_maskz_broadcast_i32x4(0xFFFF, table);
}

} // namespace

bool avx512Here() noexcept
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512vbmi2") &&
           __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2") &&
           __builtin_cpu_supports("popcnt");
}

// As takeBlocksSsse3().
__attribute__((target(RATINGVIEW_AVX512_TARGET))) const unsigned char *
takeBlocksAvx512(const unsigned char *p, const unsigned char *end, unsigned char *&out,
                 unsigned key, Run &run) noexcept
{
    const vector::Tables narrow = vector::loadTables(key);
    const Tables tables{broadcast(narrow.tens), broadcast(narrow.hundreds),
                        broadcast(narrow.aboveCodeOffsets), broadcast(narrow.blanks),
                        broadcast(narrow.key)};
    Run local = run;
    unsigned char *o = out;
    const unsigned char *next = p;
    if (end - p >= 72 && take(p, readBlock<true>(p, tables), o, local, next)) {
        p = next;
        while (end - p >= 72 && take(p, readBlock<false>(p, tables), o, local, next)) {
            vector::prefetchAhead(p);
            p = next;
        }
    }
    run = local;
    out = o;
    return p;
}

} // namespace rv::fields
