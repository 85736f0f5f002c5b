#pragma once

#include "pool.h"

#include "ratingview/text/listtext.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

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

// Where each part is decoded before it goes to its place in the list: room
// of its own, kept from piece to piece of an open.
struct Scratch
{
    struct Room
    {
        std::unique_ptr<unsigned char[]> codes;
        std::size_t capacity = 0;
        std::vector<std::uint32_t> breaks; // of the part's folded codes, from its start
    };
    std::vector<Room> rooms;
};

// Decodes the whole lines from `begin`, which follows a line feed, to `end`,
// just after one, with `key` (0-255), and appends their codes to `list`,
// folding and indexing line breaks as the list asks. Returns true if they
// held nothing but well-formed common fields (unsigned numbers of up to ten
// digits whose code is valid, separated as the file format says), false on
// anything else, and `list` is then as it was: the caller decodes the lines
// again in order, to report the fault where it lies. A comma before the
// first field or after the last is such a case, since whether it is valid
// depends on what lies around the lines. Runs on `crew`, each part decoded
// and folded in `scratch` by one thread, in its cache, and then copied to
// its place by that thread. Allocates the list's growth and the scratch's.
bool decodeLines(const unsigned char *begin, const unsigned char *end, unsigned key, ListText &list,
                 Lines &lines, pool::Crew &crew, Scratch &scratch);

} // namespace rv::split
