#pragma once

#include <cstdint>

namespace rv {

// One bit for each of 64 bytes of base file, first byte lowest: what a
// classifier in block_masks.h (one per processor, chosen by CMake) returns.
struct BlockMasks
{
    std::uint64_t digits;
    std::uint64_t blanks; // space, tab, CR, LF
    std::uint64_t lineFeeds;
    std::uint64_t commas;
};

} // namespace rv
