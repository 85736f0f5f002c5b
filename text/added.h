// The chunks of added text, typed or pasted, and the writer that appends to them.
#pragma once

// What the user adds to the text store, typed or pasted, kept in chunks that
// each go when the last piece of text (shown, or kept for undo or redo) that
// refers to them goes: text that no step can reach any more is given back.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace rv::added {

using Position = std::int64_t;
using Offset = std::uint32_t; // offsets into a chunk; a chunk holds at most 4 Gi units

// A run of added units that never move once written (the array is never
// reallocated), and the offsets of its line breaks, ascending. Only the
// newest chunk is written to, at its end.
class Chunk
{
public:
    // Allocates `capacity` units; throws std::bad_alloc. `address` is where
    // its first unit stands in the store's address space of added units;
    // `held` counts the units of the chunks alive.
    Chunk(std::size_t capacity, Position address, Position &held);
    ~Chunk();
    Chunk(const Chunk &) = delete;
    Chunk &operator=(const Chunk &) = delete;

    const char16_t *units() const noexcept { return units_.get(); }
    const std::vector<Offset> &breaks() const noexcept { return breaks_; }
    Position address() const noexcept { return address_; }

private:
    friend class Text;
    std::unique_ptr<char16_t[]> units_;
    std::size_t size_ = 0;
    std::size_t capacity_;
    std::vector<Offset> breaks_;
    Position address_;
    Position &held_;
};

// Where an append put its units: `length` units from `start` in `chunk`,
// with `breaks` line breaks from its break `firstBreak`; `tail` units
// follow the last of them (all, without one).
struct Run
{
    std::shared_ptr<const Chunk> chunk;
    Position start = 0;
    Position length = 0;
    Position firstBreak = 0;
    Position breaks = 0;
    Position tail = 0;
};

// The chunks' writer: appends to the newest chunk while it has room and
// starts a new one when it has not, so that consecutive appends stand at
// consecutive addresses, as in one buffer that only grows.
class Text
{
public:
    // `limit`: the most units the chunks alive may hold.
    explicit Text(Position limit) noexcept : limit_(limit) {}
    Text(const Text &) = delete;
    Text &operator=(const Text &) = delete;

    // Appends `in` with each CR LF, lone CR or LF folded into one '\n'.
    // Throws std::bad_alloc, or std::system_error (value_too_large) when the
    // chunks alive would hold more than the limit; either way nothing was
    // appended. Allocates a chunk when the newest has no room.
    Run append(std::u16string_view in);

    // Where the next append goes; rewind() takes back every append since
    // (whose runs are no longer referred to). Never throw.
    struct Mark
    {
        std::shared_ptr<Chunk> newest;
        std::size_t size = 0;
        std::size_t breaks = 0;
        Position next = 0;
    };
    Mark mark() const noexcept;
    void rewind(const Mark &mark) noexcept;

    // Starts over at address 0; chunks still referred to stay alive until
    // their runs go. Never throws.
    void clear() noexcept;

    // Units of the chunks alive, referred to or not. Never throws.
    Position held() const noexcept { return held_; }

private:
    Position limit_;
    Position held_ = 0; // before newest_, which counts down into it
    Position next_ = 0; // address of the next unit appended
    std::shared_ptr<Chunk> newest_;
};

} // namespace rv::added
