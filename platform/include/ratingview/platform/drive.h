#pragma once

#include <string>
#include <string_view>

namespace rv {

// Returns where the Windows path `windowsPath` lives on this host. On Windows
// the path comes back as it stands. Elsewhere the drive prefix "C:" stands for
// one host folder: $RATINGVIEW_DRIVE_C when set and not empty, else /mnt/c;
// backslashes become '/'. Only the drive prefix is mapped. Allocates the result;
// throws only std::bad_alloc.
std::string hostPath(std::string_view windowsPath);

} // namespace rv
