#include "common_fields.h"

#include "popcount.h"

#include "block_kernels.h"
#include "block_masks.h"
#include "words.h"

#include <atomic>
#include <bit>
#include <cstdint>

namespace rv::fields {

namespace {

// The value of a field of one to three digits at p, with no branch on the
// count: the digits right-aligned in four bytes, first digit highest, then
// pairs and the pairs combined by two multiplications.
inline unsigned shortNumber(const unsigned char *p, unsigned digits) noexcept
{
    std::uint32_t x = (words::loadLittle32(p) ^ 0x30303030u) << (8 * (4 - digits));
    x = (x * 10 + (x >> 8)) & 0x00FF00FFu;
    return (x * 100 + (x >> 16)) & 0xFFFFu;
}

// Decodes the 64 bytes from p if they hold nothing but blanks and whole
// numbers of one to three digits: the usual base, one field a line. p is a
// field's first byte or follows a separator. A number that may run on past
// the 64 bytes is left for the next block; *next says where that starts.
// Returns false and leaves everything as it was for any other content.
//
// On a processor without AVX2 this is what almost every byte of a base goes
// through (block_avx2.cpp has the faster way), so it classifies
// the block into bit masks, one bit a byte, many bytes at a time (see
// block_masks.h), and takes the fields from the masks: nothing depends on the
// field before, so the fields of a block are decoded side by side, and no
// branch depends on the number of digits, which varies from field to field
// and would be mispredicted often.
template <BlockMasks (*classify)(const unsigned char *) noexcept>
inline bool decodeBlock(const unsigned char *p, unsigned char *&out, unsigned key, Run &run,
                        const unsigned char *&next) noexcept
{
    const BlockMasks masks = classify(p);
    const std::uint64_t digits = masks.digits;
    const std::uint64_t blanks = masks.blanks;
    if ((digits | blanks) != ~std::uint64_t{0})
        return false; // a comma, a sign or a bad byte
    if ((digits & (digits << 1) & (digits << 2) & (digits << 3)) != 0)
        return false; // four digits in a row
    // A field starts at a digit whose lower neighbour is no digit (p itself
    // follows a separator).
    std::uint64_t starts = digits & ~(digits << 1);
    // The bytes this block takes: all of them, unless its last byte is a
    // digit, whose field may go on in the next block: that field is left
    // whole to the next call. It starts at byte 61 or later (no four digits
    // in a row), so the block still takes the bytes before it.
    std::uint64_t done = ~std::uint64_t{0};
    if (digits >> 63) {
        const unsigned last = 63 - static_cast<unsigned>(std::countl_zero(starts));
        done = (std::uint64_t{1} << last) - 1;
        starts &= done;
        next = p + last;
    } else {
        next = p + 64;
    }
    unsigned char *o = out;
    unsigned codes = 0;
    while (starts != 0) {
        const auto start = static_cast<unsigned>(std::countr_zero(starts));
        starts &= starts - 1;
        const auto count = static_cast<unsigned>(std::countr_zero(~digits >> start));
        const unsigned code = shortNumber(p + start, count) ^ key;
        codes |= code;
        *o++ = static_cast<unsigned char>(code);
    }
    // One test for the whole block: a code above 255 sets a bit above the
    // lowest eight in the or of them all.
    if (codes > 0xFF)
        return false; // a code out of range: the caller reports it
    run.fields += static_cast<std::size_t>(o - out);
    out = o;
    // Every CR ends a line, and every LF but one right after a CR, also the
    // CR that ended the block before.
    const std::uint64_t carriageReturns = masks.carriageReturns & done;
    const std::uint64_t breaks = (masks.lineFeeds & done) | carriageReturns;
    const std::uint64_t lineEnds =
        carriageReturns |
        (masks.lineFeeds & done & ~(carriageReturns << 1 | std::uint64_t{run.afterCarriageReturn}));
    run.lineEnds += static_cast<std::size_t>(std::popcount(lineEnds));
    if (breaks != 0)
        run.lastBreak = p + 63 - std::countl_zero(breaks);
    run.afterComma = false;
    run.afterCarriageReturn = next[-1] == '\r';
    return true;
}

// Decodes common fields one at a time from p, a field's first byte, while p
// lies before `limit`: one to three digits, then one to twelve separator
// bytes with at most one comma among them. Stops at the first byte of a field
// it leaves to the caller, and keeps 16 bytes away from `end` so that every
// load stays inside the piece.
const unsigned char *decodeFieldByField(const unsigned char *p, const unsigned char *limit,
                                        const unsigned char *end, unsigned char *&out, unsigned key,
                                        Run &run) noexcept
{
    while (p < limit && end - p >= 16) {
        const std::uint64_t nonDigits = words::nonDigitBytes(words::loadLittle64(p));
        if (nonDigits == 0)
            break; // eight digits or more
        const unsigned digits = static_cast<unsigned>(std::countr_zero(nonDigits)) / 8;
        if (digits - 1 >= 3)
            break; // no digit (a sign, a bad byte) or a long number
        const unsigned code = shortNumber(p, digits) ^ key;
        if (code > 0xFF)
            break;

        const unsigned char *q = p + digits;
        // At most three digits and twelve separators: still inside the 16
        // bytes kept from `end`.
        const unsigned char *const blankLimit = q + 12;
        std::size_t lineEnds = 0;
        const unsigned char *lastBreak = run.lastBreak;
        bool afterCarriageReturn = false; // (a digit comes before the separators)
        unsigned commas = 0;
        for (;;) {
            const unsigned kind = separatorKinds[*q];
            if (kind == notSeparator)
                break;
            lineEnds += endsLine(kind, afterCarriageReturn);
            if (kind == lineFeed || kind == carriageReturn)
                lastBreak = q;
            afterCarriageReturn = kind == carriageReturn;
            commas += kind == comma;
            if (++q == blankLimit)
                return p; // a long run of blanks: the caller takes it
        }
        if (q == p + digits || commas > 1)
            break; // a bad byte right after the digits, or an empty field
        *out++ = static_cast<unsigned char>(code);
        ++run.fields;
        run.lineEnds += lineEnds;
        run.lastBreak = lastBreak;
        run.afterComma = commas != 0;
        run.afterCarriageReturn = afterCarriageReturn;
        p = q;
    }
    return p;
}

// Blocks one after the other with the classifier given, while they decode.
template <BlockMasks (*classify)(const unsigned char *) noexcept>
inline const unsigned char *takeBlocks(const unsigned char *p, const unsigned char *end,
                                       unsigned char *&out, unsigned key, Run &run) noexcept
{
    const unsigned char *next = p;
    while (end - p >= 72 && decodeBlock<classify>(p, out, key, run, next))
        p = next;
    return p;
}

} // namespace

RATINGVIEW_WITH_POPCOUNT
const unsigned char *takeBlocksPortable(const unsigned char *p, const unsigned char *end,
                                        unsigned char *&out, unsigned key, Run &run) noexcept
{
    return takeBlocks<classifyBlockPortable>(p, end, out, key, run);
}

#if RATINGVIEW_HAVE_SSE2_MASKS
RATINGVIEW_WITH_POPCOUNT
const unsigned char *takeBlocksSse2(const unsigned char *p, const unsigned char *end,
                                    unsigned char *&out, unsigned key, Run &run) noexcept
{
    return takeBlocks<classifyBlockSse2>(p, end, out, key, run);
}
#endif

namespace {

struct KernelEntry
{
    Kernel kernel;
    BlockTaker take;
};

// Every block taker this build has, the fastest last.
constexpr KernelEntry builtKernels[] = {
    {Kernel::Portable, takeBlocksPortable},
#if RATINGVIEW_HAVE_SSE2_MASKS
    {Kernel::Sse2, takeBlocksSse2},
#endif
#if RATINGVIEW_HAVE_VECTOR_KERNELS
    {Kernel::Ssse3, takeBlocksSsse3},       {Kernel::Avx2, takeBlocksAvx2},
    {Kernel::Avx512, takeBlocksAvx512},
#endif
};

bool runsHere(Kernel kernel) noexcept
{
#if RATINGVIEW_HAVE_VECTOR_KERNELS
    if (kernel == Kernel::Ssse3)
        return ssse3Here();
    if (kernel == Kernel::Avx2)
        return avx2Here();
    if (kernel == Kernel::Avx512)
        return avx512Here();
#endif
    return kernel == Kernel::Portable || kernel == Kernel::Sse2;
}

BlockTaker takerOf(Kernel kernel) noexcept
{
    for (const KernelEntry &entry : builtKernels)
        if (entry.kernel == kernel)
            return entry.take;
    return takeBlocksPortable;
}

Kernel fastestHere() noexcept
{
    Kernel fastest = Kernel::Portable;
    for (const KernelEntry &entry : builtKernels)
        if (runsHere(entry.kernel))
            fastest = entry.kernel;
    return fastest;
}

// Chosen once, when the program starts; a relaxed atomic, since the tests
// change it between decodings that run on other threads.
std::atomic<Kernel> kernelInUse{fastestHere()};

} // namespace

std::vector<Kernel> kernelsHere()
{
    std::vector<Kernel> kernels;
    for (const KernelEntry &entry : builtKernels)
        if (runsHere(entry.kernel))
            kernels.push_back(entry.kernel);
    return kernels;
}

const char *kernelName(Kernel kernel) noexcept
{
    switch (kernel) {
    case Kernel::Portable:
        return "portable";
    case Kernel::Sse2:
        return "SSE2";
    case Kernel::Ssse3:
        return "SSSE3";
    case Kernel::Avx2:
        return "AVX2";
    case Kernel::Avx512:
        return "AVX-512";
    }
    return "?";
}

Kernel useKernel(Kernel kernel) noexcept
{
    return kernelInUse.exchange(runsHere(kernel) ? kernel : fastestHere(),
                                std::memory_order_relaxed);
}

// A block at a time where it can and field by field where it cannot. The
// blocks keep 72 bytes away from `end`, so that no load leaves the piece.
const unsigned char *decodeCommonFields(const unsigned char *p, const unsigned char *end,
                                        unsigned char *&out, unsigned key, Run &run) noexcept
{
    const BlockTaker take = takerOf(kernelInUse.load(std::memory_order_relaxed));
    while (end - p >= 72) {
        p = take(p, end, out, key, run);
        if (end - p < 72)
            break;
        const unsigned char *const q = decodeFieldByField(p, p + 64, end, out, key, run);
        if (q == p)
            break;
        p = q;
    }
    return decodeFieldByField(p, end, end, out, key, run);
}

} // namespace rv::fields
