#pragma once

#include <string>
#include <string_view>

namespace rv {

// Returns `bytes`, text in the character set of the C library's current
// locale (LC_CTYPE: the one the system's error descriptions come in, such as
// Windows-1251 under ru_RU.CP1251), as UTF-16. A byte that is no character
// there becomes U+FFFD. Allocates the result; throws only std::bad_alloc.
std::u16string fromLocaleText(std::string_view bytes);

} // namespace rv
