#pragma once

#include "block_kernels.h"
#include "words.h"

#include <immintrin.h>

#include <array>
#include <bit>
#include <cstdint>

// What the vector block takers (block_ssse3.cpp, block_avx2.cpp,
// block_avx512.cpp) share whatever their width: the tables of their byte
// shuffles, and what they do with a block once its bytes are read into masks
// and codes (block_loop.h reads them). Only for x86-64 compilers that enable
// instructions function by function (see CMakeLists.txt); every function here
// needs SSSE3 and POPCNT, which each taker's own target includes.
#define RATINGVIEW_SSSE3 __attribute__((target("ssse3,popcnt"), always_inline))

namespace rv::fields::vector {

// For each mask of eight bytes, the places of its set bits, lowest first: a
// byte shuffle that moves the bytes the mask picks to the front, in order.
constexpr std::array<std::array<unsigned char, 8>, 256> makeCompactions()
{
    std::array<std::array<unsigned char, 8>, 256> orders{};
    for (unsigned mask = 0; mask < 256; ++mask) {
        unsigned k = 0;
        for (unsigned bit = 0; bit < 8; ++bit)
            if (mask >> bit & 1)
                orders[mask][k++] = static_cast<unsigned char>(bit);
    }
    return orders;
}

alignas(64) inline constexpr std::array<std::array<unsigned char, 8>, 256> compactions =
    makeCompactions();

// How the takers find the code of each field without a loop over the fields:
// at the last digit of a number of up to three digits, its value is that
// digit, plus ten times the byte before if that is a digit, plus a hundred
// times the one before that if both are digits. In a block of nothing but
// digits and blanks, every blank lies below '0', so that its distance above
// '0' has the top bit set and a byte shuffle by it gives 0: the tables below
// give the tens and hundreds of the bytes before each byte with no test of
// what those bytes are. The sums at bytes that end no field are never used.

// Lookup tables of sixteen bytes for a byte shuffle, indexed by a digit.
constexpr std::array<unsigned char, 16> makeTimes(unsigned factor)
{
    std::array<unsigned char, 16> table{};
    for (unsigned digit = 0; digit < 10; ++digit)
        table[digit] = static_cast<unsigned char>(digit * factor); // modulo 256
    return table;
}

alignas(16) inline constexpr std::array<unsigned char, 16> tensTable = makeTimes(10);
alignas(16) inline constexpr std::array<unsigned char, 16> hundredsTable = makeTimes(100);

// For a hundreds digit, what added to the last two digits (0-99) sets the
// top bit exactly when the number is above 255: 0 where no last two digits
// make it so (and for no hundreds digit, a shuffle index with its top bit
// set, which gives 0), 128 where all do, and for 2, 128 - 56.
alignas(16) inline constexpr std::array<unsigned char, 16> aboveCodeOffsets = {
    0, 0, 128 - 56, 128, 128, 128, 128, 128, 128, 128, 0, 0, 0, 0, 0, 0};

// Each blank at the place of its low four bits, so that a byte is a blank
// exactly when the shuffle by it gives it back (a byte with its top bit set
// gives 0); 0x80 where no blank lies.
alignas(16) inline constexpr std::array<unsigned char, 16> blankTable = {
    ' ', 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, '\t', '\n', 0x80, 0x80, '\r', 0x80, 0x80};

RATINGVIEW_SSSE3 inline __m128i loadTable(const std::array<unsigned char, 16> &table) noexcept
{
    return _mm_load_si128(reinterpret_cast<const __m128i *>(table.data()));
}

// A block of 64 bytes as the vector takers read it: one bit a byte, first
// byte lowest, and at the last digit of each number of up to three digits
// whether its value is above 255. The bits of aboveCode at the other bytes
// are never used.
struct Masks
{
    std::uint64_t digits;
    std::uint64_t digitsOrBlanks;
    std::uint64_t lineFeeds;
    std::uint64_t carriageReturns;
    std::uint64_t aboveCode;
};

// The tables of the byte shuffles that read a block (see block_loop.h) and
// the key, in vectors of sixteen bytes, loaded once.
struct Tables
{
    __m128i tens, hundreds, aboveCodeOffsets, blanks, key;
};

RATINGVIEW_SSSE3 inline Tables loadTables(unsigned key) noexcept
{
    return {loadTable(tensTable), loadTable(hundredsTable), loadTable(aboveCodeOffsets),
            loadTable(blankTable), _mm_set1_epi8(static_cast<char>(key))};
}

// Asks for the bytes a kilobyte on. The takers go through memory faster than
// the processor's own prefetching keeps up with, as the start of each block
// is known only once the block before is read. A prefetch never faults, so
// it may reach past the piece.
RATINGVIEW_SSSE3 inline void prefetchAhead(const unsigned char *p) noexcept
{
    _mm_prefetch(reinterpret_cast<const char *>(p + 1024), _MM_HINT_T0);
}

// Writes the bytes of the low eight of `codes` that `mask` picks at o, in
// order, and returns o past them. Stores eight bytes whatever the count.
RATINGVIEW_SSSE3 inline unsigned char *compact(unsigned char *o, __m128i codes,
                                               unsigned mask) noexcept
{
    const __m128i order =
        _mm_loadl_epi64(reinterpret_cast<const __m128i *>(compactions[mask].data()));
    _mm_storel_epi64(reinterpret_cast<__m128i *>(o), _mm_shuffle_epi8(codes, order));
    return o + std::popcount(mask);
}

// Where the fields of a block end and where the next block starts, as
// findEnds() tells them.
struct Ends
{
    std::uint64_t ends; // the last digit of each field the block takes
    std::uint64_t done; // the bytes the block takes
    unsigned last;      // their count
};

// Checks the block read at p as the portable taker does (common_fields.cpp)
// and finds where its fields end, or returns false where it holds anything
// else.
RATINGVIEW_SSSE3 inline bool findEnds(const unsigned char *p, const Masks &masks,
                                      Ends &found) noexcept
{
    const std::uint64_t digits = masks.digits;
    if (masks.digitsOrBlanks != ~std::uint64_t{0})
        return false; // a comma, a sign or a bad byte
    if ((digits & (digits << 1) & (digits << 2) & (digits << 3)) != 0)
        return false; // four digits in a row
    // A field ends at a digit whose upper neighbour is no digit. One that
    // reaches the last byte may go on in the next block: it is left whole to
    // the next call, which starts at its first digit, byte 61 or later.
    found.ends = digits & ~(digits >> 1) & ~(std::uint64_t{1} << 63);
    if ((masks.aboveCode & found.ends) != 0)
        return false; // a code out of range: the caller reports it
    // Where the next block starts is what the next loads wait for, so it is
    // found on the shortest path: from the last four bytes alone, the count
    // of digits at their end, with no branch (it is zero about as often as
    // not). A fourth digit failed above.
    const std::uint32_t lastFour = words::loadLittle32(p + 60) ^ 0x30303030u;
    const std::uint32_t nonDigits =
        (((lastFour & 0x7F7F7F7Fu) + 0x76767676u) | lastFour) & 0x80808080u;
    found.last = 64 - static_cast<unsigned>(std::countl_zero(nonDigits)) / 8;
    found.done = ~std::uint64_t{0} >> (64 - found.last);
    return true;
}

// Counts the line breaks among the bytes a block at p takes into `run`, once
// its codes are written.
RATINGVIEW_SSSE3 inline void countBreaks(const unsigned char *p, const Masks &masks,
                                         const Ends &found, Run &run) noexcept
{
    // Every CR ends a line, and every LF but one right after a CR, also the
    // CR that ended the block before.
    const std::uint64_t lineFeeds = masks.lineFeeds & found.done;
    const std::uint64_t carriageReturns = masks.carriageReturns & found.done;
    const std::uint64_t breaks = lineFeeds | carriageReturns;
    const std::uint64_t lineEnds =
        carriageReturns |
        (lineFeeds & ~(carriageReturns << 1 | std::uint64_t{run.afterCarriageReturn}));
    run.lineEnds += static_cast<std::size_t>(std::popcount(lineEnds));
    if (breaks != 0)
        run.lastBreak = p + 63 - std::countl_zero(breaks);
    run.afterComma = false;
    run.afterCarriageReturn = (carriageReturns >> (found.last - 1) & 1) != 0;
}

// Takes the block read at p, its masks and its codes in four vectors of
// sixteen bytes, as the portable taker does (common_fields.cpp), or returns
// false and changes nothing the caller keeps.
//
// It stores eight bytes for each eight it reads, whatever the count of codes
// among them, so it writes past its codes, but stays in the caller's room
// while 72 bytes are left before `end`: the fields before p took two bytes
// each, as do those that end in the first 8k bytes of the block, so the
// store for bytes 8k to 8k + 7 ends at most (p - start) / 2 + 4k + 8 codes
// from where the run started, 36 past p's share for the last eight bytes,
// and the room holds (end - start) / 2.
RATINGVIEW_SSSE3 inline bool take(const unsigned char *p, const Masks &masks,
                                  const __m128i (&codes)[4], unsigned char *&out, Run &run,
                                  const unsigned char *&next) noexcept
{
    Ends found;
    if (!findEnds(p, masks, found))
        return false;
    next = p + found.last;

    // Eight bytes at a time: the codes at the field ends among them shuffled
    // to the front by a table of the 256 masks, stored whole, and the output
    // moved on by their count. No branch depends on where the fields end.
    unsigned char *o = out;
    for (unsigned k = 0; k < 8; ++k) {
        const __m128i quarter = codes[k / 2];
        const __m128i eight = k % 2 ? _mm_unpackhi_epi64(quarter, quarter) : quarter;
        o = compact(o, eight, static_cast<unsigned>(found.ends >> (8 * k)) & 0xFF);
    }
    run.fields += static_cast<std::size_t>(o - out);
    out = o;
    countBreaks(p, masks, found, run);
    return true;
}

} // namespace rv::fields::vector
