// The needle in one-byte codes and codes back to UTF-16, by the code page's
// one table.
#include "codes.h"

#include "ratingview/platform/cp1251.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>

namespace rv {

namespace {

constexpr std::int16_t noCode = -1;

// The code of every UTF-16 unit, or noCode: one look-up a character, so that
// a needle of a million characters is made codes as fast as it is copied.
const std::array<std::int16_t, 0x10000> &codeOfUnit()
{
    static const auto table = [] {
        auto codes = std::make_unique<std::array<std::int16_t, 0x10000>>();
        codes->fill(noCode);
        for (unsigned code = 0; code < 0x100; ++code)
            (*codes)[fromCp1251(static_cast<unsigned char>(code))] =
                static_cast<std::int16_t>(code);
        return codes;
    }();
    return *table;
}

// Narrows 64 units to `codes` and says whether all were ASCII.
bool asciiBlock(const char16_t *__restrict units, unsigned char *__restrict codes) noexcept
{
    unsigned high = 0;
    for (std::size_t i = 0; i < 64; ++i) {
        high |= units[i];
        codes[i] = static_cast<unsigned char>(units[i]);
    }
    return high < 0x80;
}

} // namespace

bool toCodes(std::u16string_view text, std::vector<unsigned char> &codes)
{
    const auto &codeOf = codeOfUnit();
    codes.resize(text.size());
    constexpr std::size_t block = 64;
    const char16_t *units = text.data();
    unsigned char *out = codes.data();
    for (std::size_t at = 0; at < text.size(); at += block) {
        const std::size_t count = std::min(text.size() - at, block);
        // A block of ASCII, the most of a needle, is its own codes: a loop
        // over a block that is whole and apart from its output, which the
        // compiler makes vector code of.
        if (count == block && asciiBlock(units + at, out + at))
            continue;
        const std::size_t end = at + count;
        for (std::size_t i = at; i < end; ++i) {
            const std::int16_t code = codeOf[text[i]];
            if (code == noCode) {
                codes.clear();
                return false;
            }
            codes[i] = static_cast<unsigned char>(code);
        }
    }
    return true;
}

void appendUnits(std::u16string &units, std::span<const unsigned char> codes)
{
    const std::size_t at = units.size();
    units.resize(at + codes.size());
    // One table look-up a code, into room made once.
    for (std::size_t i = 0; i < codes.size(); ++i)
        units[at + i] = fromCp1251(codes[i]);
}

} // namespace rv
