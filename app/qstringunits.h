// A QString's text as the Qt-free targets take it: its UTF-16 units.

#pragma once

#include <QString>

#include <cstddef>
#include <string_view>

namespace rv {

// The UTF-16 units of `text` where it keeps them, for the Qt-free code that
// the box and the window hand text to. No copy; valid while `text` is.
inline std::u16string_view units(const QString &text)
{
    return {reinterpret_cast<const char16_t *>(text.constData()),
            static_cast<std::size_t>(text.size())};
}

} // namespace rv
