#pragma once

#include "block_vector.h"

#include <cstdint>

// How the vector block takers read a block and go from block to block: one
// template over a trait of the taker's vectors (block_lanes.h has the one of
// the SSSE3 and AVX2 takers, block_avx512.cpp its own), instantiated in each
// taker's file (block_ssse3.cpp, block_avx2.cpp, block_avx512.cpp).
//
// That file defines RATINGVIEW_KERNEL, the attribute that compiles a function
// for its instructions and inlines it into its caller, before it includes
// this header, so that all of it is compiled for those instructions and
// inlined into the file's taker: the compilers inline no function into one
// compiled for fewer instructions, and would call it instead. It all lies in
// an unnamed namespace, each file's own, so that no copy compiled for one
// file's instructions can stand in for another file's.
//
// The trait V:
//   width           the bytes of a vector: 16, 32 or 64
//   Bytes           a vector of them (a GCC vector of unsigned char: its
//                   element-wise operators compile to the file's instructions)
//   Mask            what a compare of two vectors gives: a vector of 0 and
//                   0xFF, or one bit a byte
//   load(p)         the vector at p
//   broadcast(t)    the table t of sixteen bytes in each sixteen of a vector
//   shuffle(t, i)   the byte shuffle: in each sixteen, t's byte at i's low
//                   four bits, or 0 where i's top bit is set
//   atMost(x, y)    where x <= y, unsigned
//   equal(x, y)     where x == y
//   bitsOf(m)       one bit a byte, first byte lowest, of a Mask, or the top
//                   bits of Bytes
//   movedUp<by>(x)  x's bytes `by` places up, zeros below
//   take(p, block, out, run, next)
//                   vector::take() on the block read at p
#ifndef RATINGVIEW_KERNEL
#error "a vector taker's file defines RATINGVIEW_KERNEL before it includes block_loop.h"
#endif

// Starts each file's taker on a line of 64 bytes, so that its loop keeps one
// place among the lines the processor fetches its instructions by, whatever
// is linked before it: the same AVX-512 loop ran 2% slower 48 bytes on.
#define RATINGVIEW_TAKER __attribute__((aligned(64)))

namespace rv::fields::vector {

namespace {

// A block of 64 bytes read: its masks, and at the last digit of each number
// of up to three digits its code (its value modulo 256, XOR the key). The
// same sums at the other bytes are never used.
template <class V>
struct Block
{
    Masks masks;
    typename V::Bytes codes[64 / V::width];
};

// The tables of Tables, in the trait's vectors.
template <class V>
struct Wide
{
    typename V::Bytes tens, hundreds, aboveCodeOffsets, blanks, key;
};

template <class V>
RATINGVIEW_KERNEL inline Wide<V> wideTables(unsigned key) noexcept
{
    const Tables tables = loadTables(key);
    return {V::broadcast(tables.tens), V::broadcast(tables.hundreds),
            V::broadcast(tables.aboveCodeOffsets), V::broadcast(tables.blanks),
            V::broadcast(tables.key)};
}

// A vector of `byte` in every place.
template <class V>
RATINGVIEW_KERNEL inline typename V::Bytes splat(unsigned char byte) noexcept
{
    return typename V::Bytes{} + byte;
}

// Reads the vector of bytes x at `shift` in its block, given x1 and x2, the
// bytes one and two places before each of them, into the block's masks and
// returns their codes: every byte at once, with no branch and no loop over
// the fields (see the tables in block_vector.h).
template <class V>
RATINGVIEW_KERNEL inline typename V::Bytes readVector(typename V::Bytes x, typename V::Bytes x1,
                                                      typename V::Bytes x2, const Wide<V> &tables,
                                                      Masks &masks, unsigned shift) noexcept
{
    using Bytes = typename V::Bytes;
    const Bytes units = x - '0';
    const Bytes before1 = x1 - '0';
    // The hundreds only where the byte between is a digit too.
    const Bytes before2 = (x2 - '0') | (before1 & 0x80);
    const Bytes lastTwo = V::shuffle(tables.tens, before1) + units;
    const Bytes codes = (V::shuffle(tables.hundreds, before2) + lastTwo) ^ tables.key;
    const Bytes aboveCode = V::shuffle(tables.aboveCodeOffsets, before2) + lastTwo;
    // A digit is a byte whose distance above '0' is at most 9, unsigned.
    const auto digits = V::atMost(units, splat<V>(9));
    const auto blanks = V::equal(V::shuffle(tables.blanks, x), x);
    masks.digits |= V::bitsOf(digits) << shift;
    masks.digitsOrBlanks |= V::bitsOf(digits | blanks) << shift;
    masks.lineFeeds |= V::bitsOf(V::equal(x, splat<V>('\n'))) << shift;
    masks.carriageReturns |= V::bitsOf(V::equal(x, splat<V>('\r'))) << shift;
    masks.aboveCode |= V::bitsOf(aboveCode) << shift;
    return codes;
}

// Reads the block at p. The bytes one and two places before each vector are
// loaded again from memory, which costs less than moving them in, except
// before the first block of a run, where zeros stand for the bytes before p:
// p follows no digit, and those bytes may lie outside the piece. Before a
// later block they are the blanks and digits of the one before, and p still
// follows no digit.
template <class V, bool first>
RATINGVIEW_KERNEL inline Block<V> readBlock(const unsigned char *p, const Wide<V> &tables) noexcept
{
    Block<V> block{{0, 0, 0, 0, 0}, {}};
    for (unsigned k = 0; k < 64 / V::width; ++k) {
        const unsigned char *const at = p + V::width * k;
        const typename V::Bytes x = V::load(at);
        const typename V::Bytes x1 = first && k == 0 ? V::template movedUp<1>(x) : V::load(at - 1);
        const typename V::Bytes x2 = first && k == 0 ? V::template movedUp<2>(x) : V::load(at - 2);
        block.codes[k] = readVector<V>(x, x1, x2, tables, block.masks, V::width * k);
    }
    return block;
}

// The taker: blocks one after the other while they decode (see
// block_kernels.h). The run and the output are kept in locals, so that the
// stores of codes, which may alias anything, do not make the compiler reload
// them.
template <class V>
RATINGVIEW_KERNEL inline const unsigned char *
takeBlocks(const unsigned char *p, const unsigned char *end, unsigned char *&out, unsigned key,
           Run &run) noexcept
{
    const Wide<V> tables = wideTables<V>(key);
    Run local = run;
    unsigned char *o = out;
    const unsigned char *next = p;
    if (end - p >= 72 && V::take(p, readBlock<V, true>(p, tables), o, local, next)) {
        p = next;
        while (end - p >= 72 && V::take(p, readBlock<V, false>(p, tables), o, local, next)) {
            prefetchAhead(p);
            p = next;
        }
    }
    run = local;
    out = o;
    return p;
}

} // namespace

} // namespace rv::fields::vector
