// Holding and handing back the memory kept for the toolkit.

#include "memoryroom.h"

namespace rv {

MemoryRoom::MemoryRoom()
{
    take();
}

MemoryRoom::~MemoryRoom() = default;

void MemoryRoom::release() noexcept
{
    block_.reset();
}

void MemoryRoom::take()
{
    if (block_)
        return;
    // Left uninitialised, so that it costs address space, not memory. The
    // one byte written keeps the compiler from leaving out an allocation
    // that nothing reads.
    block_.reset(new char[toolkitBytes]);
    *static_cast<volatile char *>(block_.get()) = 0;
}

} // namespace rv
