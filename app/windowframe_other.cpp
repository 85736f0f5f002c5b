// Where the program is built without X11: the frame Qt's window flags give stands.

#include "windowframe.h"

namespace rv {

// Without X11 the window keeps the frame Qt's window flags give it.
void askForBorderWithoutTitle(QWidget &) {}

} // namespace rv
