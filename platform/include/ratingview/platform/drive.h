#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace rv {

// The environment variable that names the host folder standing for drive C:.
inline constexpr const char *driveCSetting = "RATINGVIEW_DRIVE_C";

// A host folder that may stand for drive C:, and why it is looked at.
struct DriveCPlace
{
    enum class Source {
        Setting,    // the folder $RATINGVIEW_DRIVE_C names
        Wsl,        // /mnt/c, where WSL shows drive C:
        WinePrefix, // $WINEPREFIX/drive_c, the Wine prefix the session names
        WineHome,   // ~/.wine/drive_c, Wine's own prefix
    };
    Source source;
    std::string folder; // without a trailing '/', but "/" itself

    friend bool operator==(const DriveCPlace &, const DriveCPlace &) = default;
};

// Returns the places drive C: is looked for at on this host, in order: the
// folder $RATINGVIEW_DRIVE_C names, when it is set and not empty, and no
// other; else /mnt/c, $WINEPREFIX/drive_c when WINEPREFIX is set and not
// empty, and ~/.wine/drive_c (HOME, or the password file's home where HOME
// is unset), each folder once. Empty on Windows, where drive C: is itself.
// Allocates; throws only std::bad_alloc.
std::vector<DriveCPlace> driveCPlaces();

// What the error box calls the place a folder comes from: "named by
// RATINGVIEW_DRIVE_C", "WSL's drive C:", "Wine's drive C: in $WINEPREFIX",
// "Wine's drive C: in ~/.wine". Never allocates.
std::string_view describe(DriveCPlace::Source source);

// Where drive C: was looked for for a file, and whether it was found.
struct DriveCSearch
{
    std::vector<DriveCPlace> looked; // in order; when found, the last is drive C:
    bool found = false;
};

// Returns the first of `places` at which `windowsPath` (a path on drive C:)
// is there, and those looked at before it. A place is passed over only where
// the system answers that the path names nothing there, links followed (no
// such file, or a part of the path that is no folder); the file, anything
// else in its place, or a path that cannot be looked into settles it, to be
// read or reported as always. A folder the setting names is taken whatever
// it holds. With no places (Windows), found, with nothing looked at.
// Allocates; throws only std::bad_alloc.
DriveCSearch findDriveC(std::string_view windowsPath, const std::vector<DriveCPlace> &places);

// Returns where the Windows path `windowsPath` lives on this host when drive
// C: is the host folder `driveC`, taken as it stands: the drive prefix "C:"
// (or "c:") becomes `driveC` and the backslashes of the rest become '/'. Only
// the drive prefix is mapped, and not with an empty `driveC`. On Windows the
// path comes back as it stands. Allocates; throws only std::bad_alloc.
std::string hostPath(std::string_view windowsPath, std::string_view driveC);

} // namespace rv
