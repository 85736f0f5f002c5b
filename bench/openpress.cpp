// openpress: times presses of "Open base" in a running ratingview window as a
// user feels them, from outside the program: idle, a real click through the
// X server's input (xdotool), then the screen polled until the viewing box's
// pixels show the list. Tooling for scripts/bench only.
//
//   openpress PID WINDOW IDLE_MS BOX_X BOX_Y BOX_W BOX_H P_X P_Y TS_X TS_Y ALL_X ALL_Y
//
// Positions are in the window's client area. Prints, tab-separated:
//   cold MS    the first press, after IDLE_MS of idling with the pointer on
//              the button, to the box's first pixels of the list
//   peak KB    the program's peak resident memory right after that
//   warm MS    the box emptied (select all, Delete) and the focus moved off
//              it, then a second press right away, to the list's pixels
// Each time runs from just before xdotool is started for the click, so it
// includes xdotool's own start (a few milliseconds).
//
// While another window of the program is up (the progress dialog of a long
// open), what shows over the box is not the list: a change counts only once
// the program shows no window but the main one, and only when the box then
// differs both from the empty box and from what the dialog left there, and
// shows text.
#include "peak_memory.h"
#include "xscreen.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace xscreen;

// Waits up to `patience` for the box to show nothing dark (no text, no
// caret); whether it did. Its frame may look other than at first, as the
// focus has moved.
bool waitForEmpty(xcb_connection_t *x, const Box &box, std::chrono::milliseconds patience)
{
    const Clock::time_point limit = Clock::now() + patience;
    for (std::vector<std::uint8_t> now = grab(x, box); darkPixels(now) != 0; now = grab(x, box)) {
        if (Clock::now() > limit) {
            if (const char *dump = std::getenv("OPENPRESS_DUMP"))
                std::ofstream(dump).write(reinterpret_cast<const char *>(now.data()),
                                          static_cast<std::streamsize>(now.size()));
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 14) {
        std::fprintf(stderr, "usage: openpress PID WINDOW IDLE_MS BOX_X BOX_Y BOX_W BOX_H P_X P_Y "
                             "TS_X TS_Y ALL_X ALL_Y\n");
        return 2;
    }
    const std::string pid = argv[1];
    const std::string window = argv[2];
    const long idleMs = std::atol(argv[3]);
    const auto number = [&](int i) { return static_cast<int>(std::atol(argv[i])); };
    const Box box{static_cast<xcb_window_t>(std::strtoul(argv[2], nullptr, 0)),
                  static_cast<std::int16_t>(number(4)), static_cast<std::int16_t>(number(5)),
                  static_cast<std::uint16_t>(number(6)), static_cast<std::uint16_t>(number(7))};
    const std::string pX = argv[8], pY = argv[9], tsX = argv[10], tsY = argv[11];
    const std::string allX = argv[12], allY = argv[13];

    const Server server = connect();
    xcb_connection_t *x = server.x;
    const xcb_window_t root = server.root;

    xdotoolNow({"windowactivate", "--sync", window});
    xdotoolNow({"mousemove", "--window", window, pX, pY});
    std::this_thread::sleep_for(std::chrono::milliseconds(idleMs));
    const std::vector<std::uint8_t> empty = grab(x, box);
    const int frames = mappedFrames(x, root);

    const double cold = clickUntilShown(x, root, box, empty, frames);
    std::printf("cold\t%.1f\n", cold);
    std::printf("peak\t%ld\n", peakKilobytes(pid));
    std::fflush(stdout);

    // Empty the box, leave it, and wait for it to look as it did at first:
    // no caret, no text.
    // (On a loaded machine a key can come before the click has moved the
    // focus: then it is done again.)
    for (int tries = 0;; ++tries) {
        xdotoolNow({"mousemove", "--window", window, allX, allY, "click", "1"});
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        xdotoolNow({"key", "ctrl+a", "Delete"});
        xdotoolNow({"mousemove", "--window", window, tsX, tsY, "click", "1"});
        if (waitForEmpty(x, box, std::chrono::seconds(5)))
            break;
        if (tries == 4)
            die("the box never came back empty (OPENPRESS_DUMP=FILE writes what it showed)");
    }
    xdotoolNow({"mousemove", "--window", window, pX, pY});
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const double warm = clickUntilShown(x, root, box, grab(x, box), frames);
    std::printf("warm\t%.1f\n", warm);
    xcb_disconnect(x);
    return 0;
}
