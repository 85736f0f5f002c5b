#pragma once

// Functions whose hot loops count bits are built twice where the compiler can
// choose between builds when the program starts: once with the processor's
// popcount instruction, once for any x86-64, which lacks it and counts through
// a library call. The program stays a plain x86-64 build.
#if defined(__x86_64__) && defined(__GNUC__) && defined(__ELF__)
#define RATINGVIEW_WITH_POPCOUNT __attribute__((target_clones("popcnt", "default")))
#else
#define RATINGVIEW_WITH_POPCOUNT
#endif
