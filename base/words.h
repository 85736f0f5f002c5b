#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

// Tricks on eight bytes held in one 64-bit word, shared by the field kernels
// and the portable block classifier.
namespace rv::words {

constexpr std::uint64_t low7Bits = 0x7F7F7F7F7F7F7F7Fu;
constexpr std::uint64_t topBits = 0x8080808080808080u;

// Loads bytes so that the first one is the lowest, whatever the host's order.
template <typename Word>
inline Word loadLittle(const unsigned char *p) noexcept
{
    Word word = 0;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&word, p, sizeof word);
    } else {
        for (std::size_t i = sizeof word; i-- > 0;)
            word = static_cast<Word>(word << 8 | p[i]);
    }
    return word;
}

inline std::uint64_t loadLittle64(const unsigned char *p) noexcept
{
    return loadLittle<std::uint64_t>(p);
}

inline std::uint32_t loadLittle32(const unsigned char *p) noexcept
{
    return loadLittle<std::uint32_t>(p);
}

// The top bit of each byte of x that is not an ASCII digit. The digits become
// 0-9 and adding 0x76 carries into the top bit exactly for values above 9;
// masking the top bit first keeps the addition from carrying into the next
// byte, and or-ing the value back catches bytes whose top bit was set.
constexpr std::uint64_t nonDigitBytes(std::uint64_t x) noexcept
{
    const std::uint64_t values = x ^ 0x3030303030303030u;
    return (((values & low7Bits) + 0x7676767676767676u) | values) & topBits;
}

// The top bit of each byte of x that is an ASCII digit.
constexpr std::uint64_t digitBytes(std::uint64_t x) noexcept
{
    return nonDigitBytes(x) ^ topBits;
}

// The top bit of each byte of x that equals c: a byte that is 0 after the xor
// is the only one for which adding 0x7F does not reach the top bit.
constexpr std::uint64_t bytesEqual(std::uint64_t x, unsigned char c) noexcept
{
    const std::uint64_t y = x ^ (0x0101010101010101u * c);
    return ~(((y & low7Bits) + low7Bits) | y) & topBits;
}

// The top bits of the eight bytes as bits 0-7, first byte lowest: the
// multiplication moves each top bit to its own place in the highest byte.
constexpr std::uint64_t gatherTopBits(std::uint64_t bytes) noexcept
{
    return ((bytes >> 7) * 0x0102040810204080u) >> 56;
}

} // namespace rv::words
