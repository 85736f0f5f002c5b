#pragma once

#include "pool.h"

#include <cstddef>
#include <string>

// The split of a large piece of base file between threads: its whole lines
// cut into parts, one per thread, each decoded on its own.
namespace rv::split {

// Whether a piece of `size` bytes is worth splitting: each thread must get
// enough that starting it on the part costs less than the part saves.
bool worthSplitting(std::size_t size) noexcept;

// What the lines held, for the caller's line count and phase.
struct Lines
{
    std::size_t lineEnds = 0;
    bool anyField = false;
};

// Decodes the whole lines from `begin`, which follows a line feed, to `end`,
// just after one, with `key` (0-255), and appends their characters to `text`.
// Returns true if they held nothing but well-formed common fields (unsigned
// numbers of up to ten digits whose code is valid, separated as the file
// format says), false on anything else, and `text` is then as it was: the
// caller decodes the lines again in order, to report the fault where it lies.
// A comma before the first field or after the last is such a case, since
// whether it is valid depends on what lies around the lines. Runs on `crew`.
// Allocates the text's growth and a few bytes per thread.
bool decodeLines(const unsigned char *begin, const unsigned char *end, unsigned key,
                 std::u16string &text, Lines &lines, pool::Crew &crew);

} // namespace rv::split
