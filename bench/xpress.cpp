// Times a press as a user feels it: a real click through the X server's test
// extension (the input a mouse gives), and the time until the pixels of a
// watched patch of the screen change, polled about every half millisecond.
//
//   xpress X Y PATCH_X PATCH_Y PATCH_W PATCH_H [TIMEOUT_MS]
//
// Clicks at the screen point X,Y, watches the patch (screen coordinates) and
// prints the milliseconds from the click to the first change, or exits with
// status 1 when nothing changed within TIMEOUT_MS (default 60000). The patch
// is taken once before the click; a place the press itself repaints (the
// button) must lie outside it.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The patch's pixels, row by row.
std::vector<unsigned long> grab(Display *display, int x, int y, unsigned width, unsigned height)
{
    XImage *image =
        XGetImage(display, DefaultRootWindow(display), x, y, width, height, AllPlanes, ZPixmap);
    std::vector<unsigned long> pixels;
    if (!image)
        return pixels;
    pixels.reserve(static_cast<std::size_t>(width) * height);
    for (unsigned row = 0; row < height; ++row)
        for (unsigned column = 0; column < width; ++column)
            pixels.push_back(XGetPixel(image, static_cast<int>(column), static_cast<int>(row)));
    XDestroyImage(image);
    return pixels;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 7 && argc != 8) {
        std::fprintf(stderr, "usage: xpress X Y PATCH_X PATCH_Y PATCH_W PATCH_H [TIMEOUT_MS]\n");
        return 2;
    }
    const int x = std::atoi(argv[1]);
    const int y = std::atoi(argv[2]);
    const int patchX = std::atoi(argv[3]);
    const int patchY = std::atoi(argv[4]);
    const auto patchWidth = static_cast<unsigned>(std::atoi(argv[5]));
    const auto patchHeight = static_cast<unsigned>(std::atoi(argv[6]));
    const double timeoutMs = argc == 8 ? std::atof(argv[7]) : 60000;
    Display *display = XOpenDisplay(nullptr);
    int event = 0, error = 0, major = 0, minor = 0;
    if (!display || !XTestQueryExtension(display, &event, &error, &major, &minor)) {
        std::fprintf(stderr, "xpress: no X display with the test extension\n");
        return 2;
    }
    XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
    XSync(display, False);
    std::this_thread::sleep_for(
        std::chrono::milliseconds(100)); // the pointer is there, as a hand's
    const std::vector<unsigned long> before =
        grab(display, patchX, patchY, patchWidth, patchHeight);
    if (before.empty()) {
        std::fprintf(stderr, "xpress: the patch is not on the screen\n");
        return 2;
    }
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XFlush(display);
    const auto pressed = Clock::now();
    for (;;) {
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - pressed).count();
        if (grab(display, patchX, patchY, patchWidth, patchHeight) != before) {
            std::printf("%.3f\n", ms);
            break;
        }
        if (ms > timeoutMs) {
            std::fprintf(stderr, "xpress: nothing changed in %.0f ms\n", timeoutMs);
            XCloseDisplay(display);
            return 1;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    XCloseDisplay(display);
    return 0;
}
