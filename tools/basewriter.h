#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// Writes base files the way the viewer reads them: each Windows-1251 code of a
// text scrambled with a key. Tooling for the tests, the benchmarks and the
// sample; the viewer itself writes nothing.
namespace rv::fixture {

enum class Separator {
    CrLfLines, // one field a line, each line ended by CR LF: the usual form
    LfLines,   // one field a line with Unix line ends
    Commas,    // one line, fields separated by commas
    Spaces,    // one line, fields separated by spaces
    Mixed,     // commas, blanks and line breaks in turn
};

// Returns the Windows-1251 bytes of `text`. Throws std::invalid_argument for a
// character the code page lacks. Allocates.
std::string toCp1251(std::u16string_view text);

// Returns the contents of a base file that decodes to the Windows-1251 bytes
// `codes` with `key`. Allocates.
std::string scramble(std::string_view codes, int key, Separator separator = Separator::CrLfLines);

// Writes `contents` to `path`, creating its folders. Throws std::runtime_error.
void writeFile(const std::filesystem::path &path, std::string_view contents);

// Writes both base files under the host folder `driveC` that stands for drive C:.
void writeBase(const std::filesystem::path &driveC, std::u16string_view first,
               std::u16string_view second, int key, Separator separator = Separator::CrLfLines);

} // namespace rv::fixture
