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

// Room of a part's own, where it is decoded before it goes to its place in
// the list, kept from piece to piece of an open.
struct Room
{
    std::unique_ptr<unsigned char[]> codes;
    std::size_t capacity = 0;
    std::vector<std::uint32_t> breaks; // of the part's folded codes, from its start
};

// Where the parts of a piece are decoded: a room for each.
struct Scratch
{
    std::vector<Room> rooms;
};

// One part of whole lines, decoded on its own.
struct Part
{
    const unsigned char *begin = nullptr; // just after a line feed
    const unsigned char *end = nullptr;   // just after a line feed
    Room *room = nullptr;                 // where it was decoded
    unsigned char *out = nullptr;         // its codes there
    std::size_t written = 0;              // codes decoded, one a field
    std::size_t folded = 0;               // of them, left after folding line breaks
    std::size_t lineEnds = 0;
    bool ok = false;                 // it held nothing but common fields
    bool startsWithLineFeed = false; // its first code, as decoded
    bool endsAfterCarriageReturn = false;
    std::size_t skip = 0;     // codes (and breaks) at its start that go: a LF after a CR
    std::size_t codesAt = 0;  // where its codes go in the list
    std::size_t breaksAt = 0; // where its breaks go in the list's index
};

// Decodes `part` with `key` (0-255) into `room`, and folds and indexes its
// line breaks there when `fold` is set. Leaves part.ok false where the lines
// hold anything but well-formed common fields (see decodeLines()). Throws
// std::bad_alloc for the room's growth, and then part.ok is false.
void decodePart(Part &part, Room &room, unsigned key, bool fold);

// Gives the `count` parts at `parts`, all decoded well, their places after
// the end of `list` (the prefix sums of their sizes) and grows the list and
// its index to hold them, not yet written. Throws std::bad_alloc, and then
// `list` is as it was.
void place(Part *parts, std::size_t count, ListText &list);

// Writes a placed part to its place in `list`. Never throws.
void copyPart(const Part &part, ListText &list) noexcept;

// Adds what the `count` parts at `parts` held to `lines`.
void addLines(const Part *parts, std::size_t count, Lines &lines) noexcept;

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
