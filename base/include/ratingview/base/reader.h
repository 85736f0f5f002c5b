#pragma once

#include "ratingview/text/listtext.h"

#include "ratingview/facts.h"
#include "ratingview/platform/drive.h"
#include "ratingview/platform/file.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace rv {

// The two files of the player base, in the order the list is read. They are
// fixed Windows paths; drive C: is looked for where driveCPlaces() (platform)
// says, once for each open, by the first file.
inline constexpr std::string_view firstBaseFile = facts::firstBaseFile;
inline constexpr std::string_view secondBaseFile = facts::secondBaseFile;

// Where a fault in the data of a base file lies, so that a person can open the
// file and see it.
struct DataPosition
{
    std::uint64_t line = 0;   // 1-based; a line ends at CR LF, a lone CR or a lone LF
    std::uint64_t column = 0; // 1-based, in bytes from the start of the line
    std::string found;        // the field as it stands there, non-printable bytes as \xHH

    friend bool operator==(const DataPosition &, const DataPosition &) = default;
};

// An error met while reading the base: the system's error for a file that
// cannot be opened or read, is a directory for a folder and not supported for
// anything else that is no regular file (a named pipe, a device, a socket),
// invalid argument for a field that is no decimal whole number or whose code
// lies outside 0-255, result out of range for a field beyond 32 bits. code()
// gives the number and its standard description.
class BaseError : public std::system_error
{
public:
    BaseError(std::error_code code, std::string_view windowsPath, std::string hostPath,
              std::optional<DataPosition> position, std::optional<FileKind> kind = {},
              DriveCSearch driveC = {});

    // The file as the program names it ("C:\...") and where it was looked for.
    const std::string &windowsPath() const noexcept { return windowsPath_; }
    const std::string &hostPath() const noexcept { return hostPath_; }
    // Set for a fault in the data, empty for a file that cannot be read.
    const std::optional<DataPosition> &position() const noexcept { return position_; }
    // Set when something other than a regular file is where the file should
    // be (links followed): what it is.
    std::optional<FileKind> kind() const noexcept { return kind_; }
    // Where drive C: was looked for: the one the base was read from, or,
    // where the first file is at none of them, every place, in order (and
    // then hostPath() is the path at the first). Empty on Windows.
    const DriveCSearch &driveC() const noexcept { return driveC_; }

private:
    std::string windowsPath_;
    std::string hostPath_;
    std::optional<DataPosition> position_;
    std::optional<FileKind> kind_;
    DriveCSearch driveC_;
};

// Told how far an open has come: `done` bytes of the two base files read and
// decoded, of `total`, what they held when the open began (0 when that
// cannot be told; `done` may pass it for a file that grows meanwhile). Called
// on the thread that called the read, after each round of reads (a few
// milliseconds apart), and once more when both files are read. It may throw: the read then ends
// with that error, the files are closed and nothing is returned.
using ReadProgress = std::function<void(std::uint64_t done, std::uint64_t total)>;

// Returns the list text: the first base file decoded with `key` (0-9), then the
// second, nothing added or stripped. Both are read from the one drive C:
// where the first file is found (findDriveC()); where it is found nowhere,
// Error 2 at the first file names every place looked at. Each file is opened, read to its end and
// closed before the next. Throws BaseError (std::bad_alloc when memory runs
// out, on whichever thread); no partial text is ever returned. Allocates the
// text, and for the reading a buffer of a part a thread and room for a round
// of parts' codes, a few megabytes whatever the files' size. `progress`, when
// set, is told how far the read has come.
std::u16string readBase(int key, const ReadProgress &progress = {});

// The same list as its one-byte Windows-1251 codes, each the code of one
// character, with line breaks folded and indexed as the viewing box has them
// (see ListText), ready for its store to take over: half the memory of the
// text, and no pass over it after the decoding. Throws and allocates as
// readBase() does, on threads as many as the processors the process may run
// on, each reading, decoding and writing its own parts of the list.
ListText readList(int key, const ReadProgress &progress = {});

} // namespace rv
