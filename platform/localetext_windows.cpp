#include "ratingview/platform/localetext.h"

#include <windows.h>

namespace rv {

// The C library's messages come in the ANSI code page.
std::u16string fromLocaleText(std::string_view bytes)
{
    if (bytes.empty())
        return {};
    const int size = static_cast<int>(bytes.size());
    const int units = ::MultiByteToWideChar(CP_ACP, 0, bytes.data(), size, nullptr, 0);
    std::u16string text(static_cast<std::size_t>(units > 0 ? units : 0), u'\0');
    if (units > 0)
        ::MultiByteToWideChar(CP_ACP, 0, bytes.data(), size,
                              reinterpret_cast<wchar_t *>(text.data()), units);
    return text;
}

} // namespace rv
