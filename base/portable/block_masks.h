#pragma once

#include "../block_masks_type.h"
#include "../words.h"

#include <cstdint>

namespace rv {

// Classifies the 64 bytes at p eight at a time in 64-bit words, for
// processors without a vector unit this program knows.
inline BlockMasks classifyBlock(const unsigned char *p) noexcept
{
    BlockMasks masks{0, 0, 0, 0};
    for (unsigned k = 0; k < 8; ++k) {
        const std::uint64_t word = words::loadLittle64(p + 8 * k);
        const std::uint64_t lineFeed = words::bytesEqual(word, '\n');
        const std::uint64_t blank = lineFeed | words::bytesEqual(word, '\r') |
                                    words::bytesEqual(word, ' ') | words::bytesEqual(word, '\t');
        masks.digits |= words::gatherTopBits(words::digitBytes(word)) << (8 * k);
        masks.blanks |= words::gatherTopBits(blank) << (8 * k);
        masks.lineFeeds |= words::gatherTopBits(lineFeed) << (8 * k);
        masks.commas |= words::gatherTopBits(words::bytesEqual(word, ',')) << (8 * k);
    }
    return masks;
}

} // namespace rv
