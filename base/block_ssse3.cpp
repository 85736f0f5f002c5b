// The block taker for processors with SSSE3: sixteen bytes a vector, the
// codes of the fields computed at their last digits and moved together by
// byte shuffles (see block_vector.h). Its instructions are enabled for its
// functions alone, and the decoder uses it only where the processor has them.
#include "block_vector.h"

namespace rv::fields {

namespace {

using vector::Bits;
using vector::Block;

RATINGVIEW_SSSE3 inline __m128i load(const unsigned char *p) noexcept
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
}

// Reads the block at p. The bytes one and two places before each sixteen are
// loaded again from memory, which costs less than moving them in, except
// before the first block of a run, where zeros stand for the bytes before p:
// p follows no digit, and those bytes may lie outside the piece. Before a
// later block they are the blanks and digits of the one before, and p still
// follows no digit.
template <bool first>
RATINGVIEW_SSSE3 inline Block readBlock(const unsigned char *p,
                                        const vector::Tables &tables) noexcept
{
    Block block{0, 0, 0, 0, 0, {}};
    for (unsigned k = 0; k < 4; ++k) {
        const unsigned char *const at = p + 16 * k;
        const __m128i x = load(at);
        const __m128i x1 = first && k == 0 ? _mm_slli_si128(x, 1) : load(at - 1);
        const __m128i x2 = first && k == 0 ? _mm_slli_si128(x, 2) : load(at - 2);
        Bits bits;
        block.codes[k] = vector::readSixteen(x, x1, x2, tables, bits);
        const unsigned shift = 16 * k;
        block.digits |= std::uint64_t{bits.digits} << shift;
        block.digitsOrBlanks |= std::uint64_t{bits.digitsOrBlanks} << shift;
        block.lineFeeds |= std::uint64_t{bits.lineFeeds} << shift;
        block.carriageReturns |= std::uint64_t{bits.carriageReturns} << shift;
        block.aboveCode |= std::uint64_t{bits.aboveCode} << shift;
    }
    return block;
}

} // namespace

bool ssse3Here() noexcept
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("ssse3") && __builtin_cpu_supports("popcnt");
}

// The run and the output are kept in locals, so that the stores of codes,
// which may alias anything, do not make the compiler reload them.
__attribute__((target("ssse3,popcnt"))) const unsigned char *
takeBlocksSsse3(const unsigned char *p, const unsigned char *end, unsigned char *&out, unsigned key,
                Run &run) noexcept
{
    const vector::Tables tables = vector::loadTables(key);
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
