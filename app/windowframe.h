// Asks the window manager for a border without a title bar, per window system.

#pragma once

class QWidget;

namespace rv {

// Asks the window manager to give the top-level `window` an ordinary border,
// whose edges resize it, but no title bar, no system menu and no minimise,
// maximise or close box. Qt's window flags can say "no title" only
// by dropping the border too, so on X11 this talks to the window system
// where Qt cannot, creating the native window to do so; on Wayland, where
// nothing draws a border but the program, it makes the window frameless.
// Call before the window is shown; a no-op where the window system has no
// such request. Never throws.
void askForBorderWithoutTitle(QWidget &window);

} // namespace rv
