#pragma once

#include "block_masks.h"
#include "common_fields.h"

// The block takers behind decodeCommonFields(): each decodes blocks of 64
// bytes of nothing but blanks and numbers of one to three digits from p, a
// field's first byte or a byte after a separator, while at least 72 bytes
// are left before `end`, and stops at the first block that holds anything
// else, a number of four digits or more or a code above 255, leaving it
// whole to the caller. A number that may run on past a block is left to the
// next one. They give the same codes, stops and run bookkeeping, and write
// only within the first (end - p) / 2 bytes at `out`.
namespace rv::fields {

using BlockTaker = const unsigned char *(*)(const unsigned char *p, const unsigned char *end,
                                            unsigned char *&out, unsigned key, Run &run) noexcept;

const unsigned char *takeBlocksPortable(const unsigned char *p, const unsigned char *end,
                                        unsigned char *&out, unsigned key, Run &run) noexcept;
#if RATINGVIEW_HAVE_SSE2_MASKS
const unsigned char *takeBlocksSse2(const unsigned char *p, const unsigned char *end,
                                    unsigned char *&out, unsigned key, Run &run) noexcept;
#endif
#if RATINGVIEW_HAVE_VECTOR_KERNELS
// Needs SSSE3 and POPCNT: see ssse3Here().
const unsigned char *takeBlocksSsse3(const unsigned char *p, const unsigned char *end,
                                     unsigned char *&out, unsigned key, Run &run) noexcept;
bool ssse3Here() noexcept;
// Needs AVX2, BMI1, BMI2 and POPCNT: see avx2Here().
const unsigned char *takeBlocksAvx2(const unsigned char *p, const unsigned char *end,
                                    unsigned char *&out, unsigned key, Run &run) noexcept;
bool avx2Here() noexcept;
// Needs AVX-512 F, BW, VBMI and VBMI2, BMI1, BMI2 and POPCNT: see avx512Here().
const unsigned char *takeBlocksAvx512(const unsigned char *p, const unsigned char *end,
                                      unsigned char *&out, unsigned key, Run &run) noexcept;
bool avx512Here() noexcept;
#endif

} // namespace rv::fields
