// The needle in one-byte codes and codes back to UTF-16, by the code page's
// one table.
#include "codes.h"

#include "ratingview/platform/cp1251.h"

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

} // namespace

bool toCodes(std::u16string_view text, std::vector<unsigned char> &codes)
{
    const auto &codeOf = codeOfUnit();
    codes.resize(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::int16_t code = codeOf[text[i]];
        if (code == noCode) {
            codes.clear();
            return false;
        }
        codes[i] = static_cast<unsigned char>(code);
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
