#include "ratingview/platform/desktop.h"

namespace rv {

// Windows and macOS always have their display and need no session set up.
DisplaySearch prepareDesktop(int, char **)
{
    return {true, {}};
}

} // namespace rv
