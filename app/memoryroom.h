// Memory held back for the toolkit while the program's own work may fill memory.

#pragma once

#include <cstddef>
#include <memory>

namespace rv {

// Memory held back for the toolkit. Qt's widgets do not fail cleanly when an
// allocation fails (they are built without exceptions: a failed allocation
// in them crashes the program, or leaves it half-done), while the program's
// own allocations do (std::bad_alloc, shown as error 12). So work that may
// fill memory, an open or an edit of the box's store, runs while this room
// is held, and the toolkit's work amid it or after it runs only after the
// room was handed back: the program's own allocations meet the limit first,
// and the toolkit finds the room free.
// The room is address space only: its pages are never touched but one.
class MemoryRoom
{
public:
    // Enough for the toolkit to lay out and paint a line, show a dialog and
    // take the events of an open, and to start the threads it paints on
    // (a thread it cannot start leaves its painting waiting for good).
    static constexpr std::size_t toolkitBytes = std::size_t{64} << 20;

    // Holds the room; throws std::bad_alloc when it cannot be had.
    MemoryRoom();
    ~MemoryRoom();
    MemoryRoom(const MemoryRoom &) = delete;
    MemoryRoom &operator=(const MemoryRoom &) = delete;

    // Hands the room to the toolkit. Never throws.
    void release() noexcept;
    // Holds it again; throws std::bad_alloc when it cannot be had.
    void take();

private:
    std::unique_ptr<char[]> block_;
};

} // namespace rv
