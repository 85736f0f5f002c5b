#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

// Made-up rating lists of any length for the benchmarks: lines of about 80
// characters, Cyrillic and Latin names, CR LF line ends. Tooling only.
namespace rv::bench {

// Returns a list of `lines` lines, the same for the same count. Allocates.
std::u16string makeList(std::size_t lines);

// Writes the list of `lines` lines as a base under the host folder `driveC`
// (first half of the lines in the first file, the rest in the second),
// scrambled with `key`, one field a line, and the same list as UTF-8 in
// `driveC`/list.txt for tools that search plain text. Throws
// std::runtime_error.
void writeListBase(const std::filesystem::path &driveC, std::size_t lines, int key);

} // namespace rv::bench
