// samplebase KEY LIST DRIVE_C: writes the sample base, scrambled with KEY,
// under the folder DRIVE_C that stands for drive C:. LIST is the plain list in
// UTF-8, one player a line; the first half of its lines goes to loz.lxz and the
// rest to tix.lxz, each line ended by CR LF, the line break of the list.
#include "basewriter.h"
#include "ratingview/base/reader.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Returns the UTF-16 text of one line of UTF-8, or nothing where it is no
// well-formed UTF-8 of the Basic Multilingual Plane (the only plane
// Windows-1251 draws from). Allocates the result.
std::optional<std::u16string> fromUtf8(std::string_view line)
{
    std::u16string text;
    text.reserve(line.size());
    for (std::size_t i = 0; i < line.size();) {
        const auto lead = static_cast<unsigned char>(line[i]);
        const std::size_t length = lead < 0x80             ? 1
                                   : (lead & 0xE0) == 0xC0 ? 2
                                   : (lead & 0xF0) == 0xE0 ? 3
                                                           : 0;
        if (length == 0 || i + length > line.size())
            return std::nullopt;
        char32_t code = length == 1 ? lead : length == 2 ? lead & 0x1F : lead & 0x0F;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(line[i + k]);
            if ((next & 0xC0) != 0x80)
                return std::nullopt;
            code = code << 6 | (next & 0x3F);
        }
        const char32_t least = length == 1 ? 0 : length == 2 ? 0x80 : 0x800;
        if (code < least || (code >= 0xD800 && code <= 0xDFFF))
            return std::nullopt; // overlong, or a lone surrogate
        text += static_cast<char16_t>(code);
        i += length;
    }
    return text;
}

int fail(const std::string &where, const std::string &what)
{
    std::fprintf(stderr, "samplebase: %s: %s\n", where.c_str(), what.c_str());
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 4 || argv[1][0] < '0' || argv[1][0] > '9' || argv[1][1] != '\0') {
        std::fprintf(stderr, "usage: samplebase KEY LIST DRIVE_C   (KEY: one digit 0-9)\n");
        return 2;
    }
    const int key = argv[1][0] - '0';
    const std::string listPath = argv[2];
    const std::filesystem::path driveC = argv[3];

    std::ifstream in(listPath, std::ios::binary);
    if (!in)
        return fail(listPath, std::strerror(errno));
    const std::string list{std::istreambuf_iterator<char>(in), {}};
    if (in.bad())
        return fail(listPath, std::strerror(errno));

    // The Windows-1251 codes of each line with its CR LF; a CR LF already in
    // the list counts as its line end.
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < list.size();) {
        std::size_t end = list.find('\n', start);
        const std::size_t next = end == std::string::npos ? list.size() : end + 1;
        end = end == std::string::npos ? list.size() : end;
        if (end > start && list[end - 1] == '\r')
            --end;
        const std::string where = listPath + ":" + std::to_string(lines.size() + 1);
        const std::optional<std::u16string> text = fromUtf8({list.data() + start, end - start});
        if (!text)
            return fail(where, "not UTF-8");
        try {
            lines.push_back(rv::fixture::toCp1251(*text) + "\r\n");
        } catch (const std::invalid_argument &error) {
            return fail(where, error.what());
        }
        start = next;
    }

    const std::size_t half = lines.size() / 2;
    std::string first;
    std::string second;
    for (std::size_t i = 0; i < lines.size(); ++i)
        (i < half ? first : second) += lines[i];
    try {
        rv::fixture::writeFile(rv::fixture::onDriveC(driveC, rv::firstBaseFile),
                               rv::fixture::scramble(first, key));
        rv::fixture::writeFile(rv::fixture::onDriveC(driveC, rv::secondBaseFile),
                               rv::fixture::scramble(second, key));
    } catch (const std::exception &error) {
        return fail(driveC.string(), error.what());
    }
    return 0;
}
