#pragma once

#include <string>
#include <string_view>

namespace rv {

// The environment variable that names the host folder standing for drive C:.
inline constexpr const char *driveCSetting = "RATINGVIEW_DRIVE_C";

// Returns where the Windows path `windowsPath` lives on this host. On Windows
// the path comes back as it stands. Elsewhere the drive prefix "C:" stands for
// one host folder: $RATINGVIEW_DRIVE_C when set and not empty, else /mnt/c,
// taken as it stands; the backslashes of the rest become '/'. Only the drive
// prefix is mapped. Allocates the result;
// throws only std::bad_alloc.
std::string hostPath(std::string_view windowsPath);

// Where drive C: comes from on this host, so that a person told a file was
// not found knows where to put it. `setting` is the environment variable that
// names the folder and `folder` the folder it names now, or the default when
// it is not set; both are empty on Windows, where drive C: is itself.
// Allocates; throws only std::bad_alloc.
struct DriveC
{
    std::string setting;
    std::string folder;
    bool set = false; // whether `setting` names `folder`
};
DriveC driveC();

} // namespace rv
