// What the places that may stand for drive C: are called where a file was
// not found there.
#include "ratingview/platform/drive.h"

namespace rv {

std::string_view describe(DriveCPlace::Source source)
{
    switch (source) {
    case DriveCPlace::Source::Setting:
        return "named by RATINGVIEW_DRIVE_C";
    case DriveCPlace::Source::Wsl:
        return "WSL's drive C:";
    case DriveCPlace::Source::WinePrefix:
        return "Wine's drive C: in $WINEPREFIX";
    case DriveCPlace::Source::WineHome:
        return "Wine's drive C: in ~/.wine";
    }
    return "drive C:";
}

} // namespace rv
