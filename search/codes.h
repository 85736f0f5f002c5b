// Between the list's one-byte Windows-1251 codes and UTF-16, for a search
// that meets both: the needle made codes, and codes made units where a match
// may span runs of both kinds.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace rv {

// Fills `codes` with the code of each character of `text` and returns true,
// or returns false at the first character the code page has no code for
// (such a needle matches no run of codes alone). Allocates `codes`.
bool toCodes(std::u16string_view text, std::vector<unsigned char> &codes);

// Appends the characters of `codes` to `units`. Allocates as `units` grows.
void appendUnits(std::u16string &units, std::span<const unsigned char> codes);

} // namespace rv
