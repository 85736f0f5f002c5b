#include "ratingview/platform/drive.h"

namespace rv {

// Windows has drive C: itself.
std::string hostPath(std::string_view windowsPath)
{
    return std::string(windowsPath);
}

DriveC driveC()
{
    return {};
}

} // namespace rv
