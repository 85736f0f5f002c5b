// The pieces of the store's text: its buffers, splicing them, and the line index over them.
#pragma once

#include "ratingview/text/listtext.h"
#include "ratingview/text/store.h"

#include "added.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace rv {

using added::Offset; // offsets into a buffer; a buffer holds at most 4 Gi units

inline constexpr TextStore::Position maxBufferUnits = std::numeric_limits<Offset>::max();

// The adopted list: its units, never changed where they stand, and the
// offsets of its line breaks, ascending.
struct Buffer
{
    std::u16string units;
    CodeBuffer codes; // an adopted list's one-byte codes, in place of units
    bool narrow = false;
    std::vector<Offset> breaks;
};

// A run of the list or of a chunk of added text, with the totals of the
// pieces up to it, so that a position or a line is found by binary search
// over the pieces.
struct Piece
{
    using Position = TextStore::Position;
    Position start = 0;      // offset in its buffer
    Position length = 0;     // units
    Position firstBreak = 0; // index in the buffer's breaks of its first break
    Position breaks = 0;     // line breaks in it
    Position end = 0;        // units of the text through this piece
    Position breakEnd = 0;   // line breaks of the text through this piece
    // The chunk of added text it is a run of, kept alive by it; none: the list.
    std::shared_ptr<const added::Chunk> chunk;
};

// Folds the line breaks of `list` in place and returns the offsets of the
// breaks; shortens `list` by the LFs that followed a CR. Allocates the
// offsets (may throw std::bad_alloc).
std::vector<Offset> foldInPlace(std::u16string &list);

// Makes room in `v` for `more` elements, growing it by at least half so
// that a run of small edits does not copy it each time. May throw
// std::bad_alloc.
template <typename V>
void makeRoom(V &v, std::size_t more)
{
    if (v.size() + more > v.capacity())
        v.reserve(std::max(v.size() + more, v.capacity() + v.capacity() / 2));
}

// The text as a sequence of pieces of the list and of the added chunks.
// Queries never throw; what may throw says so.
struct PieceTable
{
    using Position = TextStore::Position;

    Buffer original;
    std::vector<Piece> pieces;
    Position addedBase = 0; // address of the first added unit

    // Makes `list`, of `length` units, the whole text. Allocates the piece;
    // throws std::bad_alloc before it changes anything.
    void install(Buffer list, Position length);

    Position size() const { return pieces.empty() ? 0 : pieces.back().end; }
    Position totalBreaks() const { return pieces.empty() ? 0 : pieces.back().breakEnd; }
    const std::vector<Offset> &breaksOf(const Piece &p) const
    {
        return p.chunk ? p.chunk->breaks() : original.breaks;
    }

    // Where unit `offsetInPiece` of `p` is stored, in one address space for
    // the list and the added text.
    Position address(const Piece &p, Position offsetInPiece) const
    {
        return (p.chunk ? addedBase + p.chunk->address() : 0) + p.start + offsetInPiece;
    }

    // Index of the piece that holds `position`; pieces.size() at the end.
    std::size_t pieceAt(Position position) const;
    // Breaks of piece `p` before its unit `offset`.
    Position breaksBefore(const Piece &p, Position offset) const;
    // How many pieces [from, to) touches at the most.
    std::size_t piecesIn(Position from, Position to) const
    {
        return static_cast<std::size_t>(from < to ? pieceAt(to - 1) - pieceAt(from) + 1 : 0);
    }

    char16_t at(Position position) const;
    void forEachStoredRun(Position from, Position to,
                          const std::function<bool(const TextStore::StoredRun &)> &take) const;
    Position lineOf(Position position) const;
    Position lineStart(Position line) const;

    // Replaces the units [at, at + length) by the pieces `with` and puts the
    // pieces it took out into `removed` when given. Costs the pieces, never
    // the units. Throws only std::bad_alloc, before it changes the text, and
    // not at all when the pieces have room for with.size() + 2 more and
    // `removed` for what it takes.
    void splice(Position at, Position length, const std::vector<Piece> &with,
                std::vector<Piece> *removed);

    static bool joinable(const Piece &a, const Piece &b)
    {
        return a.chunk == b.chunk && a.start + a.length == b.start;
    }
    // Appends `more` to `to`, joining pieces that continue each other.
    // Allocates unless `to` has room.
    static void appendPieces(std::vector<Piece> &to, const std::vector<Piece> &more);

private:
    void split(std::size_t index, Position offset);
    std::size_t boundaryAt(Position position);
    bool joinAt(std::size_t index);
    void sumFrom(std::size_t index);
};

} // namespace rv
