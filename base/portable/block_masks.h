#pragma once

#include "../block_masks_type.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace rv {

namespace swar {

constexpr std::uint64_t low7Bits = 0x7F7F7F7F7F7F7F7Fu;
constexpr std::uint64_t topBits = 0x8080808080808080u;

// The top bit of each byte of x that equals c. Masking the top bit first
// keeps the addition from carrying into the next byte.
constexpr std::uint64_t bytesEqual(std::uint64_t x, unsigned char c) noexcept
{
    const std::uint64_t y = x ^ (0x0101010101010101u * c);
    return ~(((y & low7Bits) + low7Bits) | y) & topBits;
}

// The top bit of each byte of x that is an ASCII digit.
constexpr std::uint64_t digitBytes(std::uint64_t x) noexcept
{
    const std::uint64_t values = x ^ 0x3030303030303030u; // digits become 0-9
    return ~(((values & low7Bits) + 0x7676767676767676u) | values) & topBits;
}

// The top bits of the eight bytes as bits 0-7, first byte lowest.
constexpr std::uint64_t gatherTopBits(std::uint64_t bytes) noexcept
{
    return ((bytes >> 7) * 0x0102040810204080u) >> 56;
}

} // namespace swar

// Classifies the 64 bytes at p eight at a time in 64-bit words, for
// processors without a vector unit this program knows.
inline BlockMasks classifyBlock(const unsigned char *p) noexcept
{
    BlockMasks masks{0, 0, 0, 0};
    for (unsigned k = 0; k < 8; ++k) {
        // The first byte lowest, whatever the host's order.
        std::uint64_t word = 0;
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(&word, p + 8 * k, sizeof word);
        } else {
            for (unsigned i = 8; i-- > 0;)
                word = word << 8 | p[8 * k + i];
        }
        const std::uint64_t lineFeed = swar::bytesEqual(word, '\n');
        const std::uint64_t blank = lineFeed | swar::bytesEqual(word, '\r') |
                                    swar::bytesEqual(word, ' ') | swar::bytesEqual(word, '\t');
        masks.digits |= swar::gatherTopBits(swar::digitBytes(word)) << (8 * k);
        masks.blanks |= swar::gatherTopBits(blank) << (8 * k);
        masks.lineFeeds |= swar::gatherTopBits(lineFeed) << (8 * k);
        masks.commas |= swar::gatherTopBits(swar::bytesEqual(word, ',')) << (8 * k);
    }
    return masks;
}

} // namespace rv
