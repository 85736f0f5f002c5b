#pragma once

#include "ratingview/platform/drive.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// Writes base files the way the viewer reads them: each Windows-1251 code of a
// text scrambled with a key. Tooling for the tests, the benchmarks and the
// sample; the viewer itself writes nothing.
namespace rv::fixture {

enum class Separator {
    CrLfLines, // one field a line, each line ended by CR LF: the usual form
    Commas,    // one line, fields separated by commas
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

// Returns where the Windows path `windowsPath` on drive C: (the base files
// firstBaseFile and secondBaseFile, say) lies under the host folder `driveC`
// that stands for drive C:. Allocates.
std::filesystem::path onDriveC(const std::filesystem::path &driveC, std::string_view windowsPath);

// Writes both base files under the host folder `driveC` that stands for drive C:.
void writeBase(const std::filesystem::path &driveC, std::u16string_view first,
               std::u16string_view second, int key, Separator separator = Separator::CrLfLines);

// Keeps the environment variable `name` as it was when this was made and
// puts it back when this goes, whatever set() or anything else did to it
// meanwhile: a test or benchmark leaves the next one the environment it
// found. Like the environment itself, not for use from several threads.
class ScopedVariable
{
public:
    explicit ScopedVariable(const char *name);
    ~ScopedVariable();
    ScopedVariable(const ScopedVariable &) = delete;
    ScopedVariable &operator=(const ScopedVariable &) = delete;

    // Sets the variable to `value`; nullptr unsets it. Allocates.
    void set(const char *value);

private:
    std::string name_;
    std::optional<std::string> saved_;
};

// The variable that names drive C:'s folder, for pointing the reader at a
// folder of a test's own.
class ScopedDriveC : public ScopedVariable
{
public:
    ScopedDriveC() : ScopedVariable(driveCSetting) {}
    using ScopedVariable::set;
    void set(const std::filesystem::path &folder) { set(folder.c_str()); }
};

} // namespace rv::fixture
