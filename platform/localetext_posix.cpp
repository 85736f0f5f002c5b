#include "ratingview/platform/localetext.h"

#include <bit>
#include <cerrno>
#include <iconv.h>
#include <langinfo.h>

namespace rv {

namespace {

constexpr const char *utf16 = std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";

// Where the locale's character set is unknown to iconv: ASCII is ASCII
// everywhere, the rest cannot be told.
std::u16string asciiOnly(std::string_view bytes)
{
    std::u16string text;
    text.reserve(bytes.size());
    for (const char byte : bytes)
        text += static_cast<unsigned char>(byte) < 0x80 ? static_cast<char16_t>(byte) : u'\uFFFD';
    return text;
}

} // namespace

std::u16string fromLocaleText(std::string_view bytes)
{
    const iconv_t converter = ::iconv_open(utf16, ::nl_langinfo(CODESET));
    if (converter == reinterpret_cast<iconv_t>(-1))
        return asciiOnly(bytes);
    std::u16string text(bytes.size() + 1, u'\0'); // one unit a byte at most, but for U+FFFD
    char *in = const_cast<char *>(bytes.data());
    std::size_t inLeft = bytes.size();
    char *out = reinterpret_cast<char *>(text.data());
    std::size_t outLeft = text.size() * sizeof(char16_t);
    std::size_t done = 0;
    while (inLeft > 0) {
        if (::iconv(converter, &in, &inLeft, &out, &outLeft) != static_cast<std::size_t>(-1))
            break;
        done = text.size() - outLeft / sizeof(char16_t);
        if (errno == E2BIG) {
            text.resize(text.size() * 2 + 4);
        } else {
            // A byte that is no character, or a sequence cut short: one U+FFFD.
            if (outLeft < sizeof(char16_t))
                text.resize(text.size() + 4);
            text[done++] = u'\uFFFD';
            ++in;
            --inLeft;
        }
        out = reinterpret_cast<char *>(text.data() + done);
        outLeft = (text.size() - done) * sizeof(char16_t);
    }
    ::iconv_close(converter);
    text.resize(text.size() - outLeft / sizeof(char16_t));
    return text;
}

} // namespace rv
