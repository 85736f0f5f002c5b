#pragma once

#include <array>

namespace rv {

// Windows-1251 to UTF-16, all 256 codes. 0x98 is undefined in the code page
// and stands for itself (U+0098), so every byte has exactly one character.
extern const std::array<char16_t, 256> cp1251Table;

// Returns the character that byte `code` denotes in Windows-1251. Never throws,
// never allocates.
inline char16_t fromCp1251(unsigned char code) noexcept
{
    return cp1251Table[code];
}

} // namespace rv
