// Drive C: on Windows: the drive itself.
#include "ratingview/platform/drive.h"

namespace rv {

std::vector<DriveCPlace> driveCPlaces()
{
    return {};
}

DriveCSearch findDriveC(std::string_view, const std::vector<DriveCPlace> &)
{
    return {{}, true};
}

std::string hostPath(std::string_view windowsPath, std::string_view)
{
    return std::string(windowsPath);
}

} // namespace rv
