// The needle in one-byte codes and codes back to UTF-16, by the code page's
// one table.
#include "codes.h"

#include "ratingview/platform/cp1251.h"

#include <algorithm>
#include <array>
#include <utility>

namespace rv {

namespace {

// The upper half's characters in order, each with its code: the lower half is
// ASCII, its own code.
using Upper = std::array<std::pair<char16_t, unsigned char>, 128>;

const Upper &upperHalf()
{
    static const Upper sorted = [] {
        Upper pairs;
        for (unsigned code = 0x80; code < 0x100; ++code)
            pairs[code - 0x80] = {fromCp1251(static_cast<unsigned char>(code)),
                                  static_cast<unsigned char>(code)};
        std::sort(pairs.begin(), pairs.end());
        return pairs;
    }();
    return sorted;
}

} // namespace

bool toCodes(std::u16string_view text, std::vector<unsigned char> &codes)
{
    const Upper &upper = upperHalf();
    codes.resize(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        if (unit < 0x80) {
            codes[i] = static_cast<unsigned char>(unit);
            continue;
        }
        const auto found = std::lower_bound(upper.begin(), upper.end(), unit,
                                            [](const auto &pair, char16_t c) { return pair.first < c; });
        if (found == upper.end() || found->first != unit) {
            codes.clear();
            return false;
        }
        codes[i] = found->second;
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
