/*
 * Turns UTF-16 text into base file contents and stores them under a host folder. toCp1251 makes
 * one byte of each character, scramble writes each byte XORed with the key as a decimal number,
 * and writeFile stores the result at the path onDriveC gives; writeBase runs this chain once per
 * base file. ScopedVariable stands apart from it, saving and restoring an environment variable.
 */
#include "basewriter.h"

#include "ratingview/base/reader.h"
#include "ratingview/platform/cp1251.h"
#include "ratingview/platform/drive.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace rv::fixture {

namespace {

// UTF-16 unit to Windows-1251 code, -1 where the code page has no such
// character; built once, so that writing a large base stays fast.
const std::array<short, 65536> &reverseTable()
{
    static const auto table = [] {
        std::array<short, 65536> reverse;
        reverse.fill(-1);
        for (std::size_t code = 0; code < cp1251Table.size(); ++code)
            reverse[cp1251Table[code]] = static_cast<short>(code);
        return reverse;
    }();
    return table;
}

} // namespace

std::string toCp1251(std::u16string_view text)
{
    const auto &reverse = reverseTable();
    std::string codes;
    codes.reserve(text.size());
    for (char16_t ch : text) {
        // The table has an entry for every char16_t value, so this index needs no range check.
        const short code = reverse[ch];
        if (code < 0)
            throw std::invalid_argument("character not in Windows-1251");
        codes += static_cast<char>(code);
    }
    return codes;
}

std::string scramble(std::string_view codes, int key, Separator separator)
{
    static constexpr std::array<std::string_view, 5> mixedSeparators = {",", " ", "\r\n", "\t",
                                                                        " , "};
    std::string contents;
    contents.reserve(codes.size() * 5);
    std::size_t index = 0;
    for (const char c : codes) {
        // Without the cast, a code above 127 could be negative where char is signed, and so would
        // the number written.
        const auto code = static_cast<unsigned char>(c);
        char digits[8];
        // XOR undoes itself with the same key: code 192 with key 5 gives 197, and 197 ^ 5 is 192
        // again. A key of 0 to 9 touches only the low four bits, so the number stays within 255.
        const auto end = std::to_chars(digits, digits + sizeof digits, code ^ key).ptr;
        contents.append(digits, end);
        // index is already one past the current code here, so Mixed starts with the blank and
        // reaches the comma after the fifth code.
        const bool last = ++index == codes.size();
        switch (separator) {
        case Separator::CrLfLines:
            contents += "\r\n";
            break;
        case Separator::Commas:
            if (!last)
                contents += ',';
            break;
        case Separator::Mixed:
            if (!last)
                contents += mixedSeparators[index % mixedSeparators.size()];
            break;
        }
    }
    return contents;
}

void writeFile(const std::filesystem::path &path, std::string_view contents)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
    // Closing flushes the buffer, so the check below also catches a late write error, along with a
    // failed open.
    out.close();
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

std::filesystem::path onDriveC(const std::filesystem::path &driveC, std::string_view windowsPath)
{
    const std::string_view drive = "C:\\";
    // The prefix must go and the rest stay relative: C:\a\b becomes a/b under driveC.
    std::string rest(windowsPath.substr(windowsPath.starts_with(drive) ? drive.size() : 0));
    std::replace(rest.begin(), rest.end(), '\\', '/');
    return driveC / rest;
}

void writeBase(const std::filesystem::path &driveC, std::u16string_view first,
               std::u16string_view second, int key, Separator separator)
{
    writeFile(onDriveC(driveC, firstBaseFile), scramble(toCp1251(first), key, separator));
    // The first file is already on disk if this one throws.
    writeFile(onDriveC(driveC, secondBaseFile), scramble(toCp1251(second), key, separator));
}

ScopedVariable::ScopedVariable(const char *name) : name_(name)
{
    // Copied, since a later setenv may invalidate the pointer; saved_ stays empty for an unset
    // variable, which differs from one set to an empty string.
    if (const char *value = std::getenv(name))
        saved_ = value;
}

ScopedVariable::~ScopedVariable()
{
    set(saved_ ? saved_->c_str() : nullptr);
}

void ScopedVariable::set(const char *value)
{
    if (value)
        setenv(name_.c_str(), value, 1);
    else
        unsetenv(name_.c_str());
}

} // namespace rv::fixture
