// A window made ahead of its show, and its face shown as it maps, per window system.

#pragma once

class QImage;
class QWidget;

namespace rv {

// Has the window system show `face` (a picture of the top-level `window` as
// the program paints it, as grab() gives it) in `window` whenever it maps,
// until the program paints it. Qt leaves a window's inside unfilled, so
// between the map and the program's first paint, which waits for the
// window system's answers to the map, the window manager's frame showed
// whatever was on the screen there. Where the picture cannot be given in
// the window's pixel format or size, the window is filled with its
// palette's window colour instead. Needs the native window made already:
// it makes none, since for a window with a parent winId() would give all the
// parent's children windows of their own. Never throws; a no-op without a
// native window, on a window system without such a background, or where the
// window's colours are not true colour. Allocates the picture's copy in the
// window system, freed with the window.
void showFaceOnMap(QWidget &window, const QImage &face);

// Whether a window's native window, made ahead of its show and unmapped,
// spares the show the window system's answers: on X11. Elsewhere it is not
// made ahead, since there it can miss what the toolkit gives a window as it
// shows (on Wayland, the icon in the title bar Qt draws). Never throws.
bool windowAheadHelps();

} // namespace rv
