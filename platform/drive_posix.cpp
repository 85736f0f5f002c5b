#include "ratingview/platform/drive.h"

#include <algorithm>
#include <cstdlib>

namespace rv {

namespace {

// WSL mounts drive C: here, so a base kept on Windows is found without setup.
constexpr std::string_view defaultDriveC = "/mnt/c";

std::string driveCRoot()
{
    const char *configured = std::getenv(driveCSetting);
    std::string root = configured && *configured ? configured : std::string(defaultDriveC);
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();
    return root;
}

bool isOnDriveC(std::string_view path)
{
    return path.size() >= 2 && (path[0] == 'C' || path[0] == 'c') && path[1] == ':';
}

} // namespace

DriveC driveC()
{
    const char *configured = std::getenv(driveCSetting);
    return {driveCSetting, driveCRoot(), configured && *configured};
}

std::string hostPath(std::string_view windowsPath)
{
    std::string result;
    if (isOnDriveC(windowsPath)) {
        result = driveCRoot();
        if (result == "/")
            result.clear();
        windowsPath.remove_prefix(2);
    }
    // Only the Windows part has Windows separators: the host folder is taken
    // as it stands, since a backslash is an ordinary character in its names.
    const std::size_t fixed = result.size();
    result.append(windowsPath);
    std::replace(result.begin() + static_cast<std::ptrdiff_t>(fixed), result.end(), '\\', '/');
    return result;
}

} // namespace rv
