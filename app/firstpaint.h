// Work the start puts off until the window has first been drawn.

#pragma once

#include <functional>

class QWidget;

namespace rv {

// Runs `work` once, from the event loop, right after the top-level `window`
// has first been painted and handed to the screen, so that it does not delay
// what the user sees first. Nothing runs where the window goes first.
// Allocates.
void afterFirstPaint(QWidget &window, std::function<void()> work);

} // namespace rv
