// Where the program is built without X11: windows map as the toolkit leaves them.

#include "windowface.h"

namespace rv {

// Without X11 the toolkit's first paint is the first a window shows.
void showFaceOnMap(QWidget &, const QImage &) {}

bool windowAheadHelps()
{
    return false;
}

} // namespace rv
