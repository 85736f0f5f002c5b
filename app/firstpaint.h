// Work the start puts off until the window has first been drawn (and activated).

#pragma once

#include <functional>

class QWidget;

namespace rv {

// Runs `work` once, from the event loop, right after the top-level `window`
// has first been painted and handed to the screen, so that it does not delay
// what the user sees first. Nothing runs where the window goes first.
// Allocates.
void afterFirstPaint(QWidget &window, std::function<void()> work);

// As afterFirstPaint(), and once `window` is also the active window: at once
// where it is by then, else when it first becomes it. For work long enough
// to hold up the window's activation (the caret, the active look, the first
// input), which comes from the window manager soon after the first paint.
// Allocates.
void afterFirstPaintWhileActive(QWidget &window, std::function<void()> work);

} // namespace rv
