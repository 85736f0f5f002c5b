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

#include <xcb/xcb.h>

#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;

struct Box
{
    xcb_window_t window;
    std::int16_t x, y;
    std::uint16_t width, height;
};

[[noreturn]] void die(const char *what)
{
    std::fprintf(stderr, "openpress: %s\n", what);
    std::exit(1);
}

// The pixels of the box as they are on the screen now.
std::vector<std::uint8_t> grab(xcb_connection_t *x, const Box &box)
{
    const xcb_get_image_cookie_t cookie = xcb_get_image(x, XCB_IMAGE_FORMAT_Z_PIXMAP, box.window,
                                                        box.x, box.y, box.width, box.height, ~0u);
    std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> reply(
        xcb_get_image_reply(x, cookie, nullptr), &std::free);
    if (!reply)
        die("cannot read the window's pixels");
    const std::uint8_t *data = xcb_get_image_data(reply.get());
    return {data, data + xcb_get_image_data_length(reply.get())};
}

std::size_t darkPixels(const std::vector<std::uint8_t> &pixels)
{
    std::size_t dark = 0;
    for (std::size_t i = 0; i + 3 < pixels.size(); i += 4)
        dark += pixels[i] < 96 && pixels[i + 1] < 96 && pixels[i + 2] < 96;
    return dark;
}

// Whether the pixels hold text: more dark pixels than a caret has.
bool showsText(const std::vector<std::uint8_t> &pixels)
{
    return darkPixels(pixels) > 100;
}

// The top-level frames the window manager has mapped: one more than at the
// start while a dialog of the program is up.
int mappedFrames(xcb_connection_t *x, xcb_window_t root)
{
    std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
        xcb_query_tree_reply(x, xcb_query_tree(x, root), nullptr), &std::free);
    if (!tree)
        die("cannot list the windows");
    const xcb_window_t *children = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());
    std::vector<xcb_get_window_attributes_cookie_t> cookies;
    for (int i = 0; i < count; ++i)
        cookies.push_back(xcb_get_window_attributes(x, children[i]));
    int mapped = 0;
    for (const auto cookie : cookies) {
        std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes(
            xcb_get_window_attributes_reply(x, cookie, nullptr), &std::free);
        mapped += attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    }
    return mapped;
}

// Starts xdotool with `args`; does not wait for it.
pid_t xdotool(std::vector<std::string> args)
{
    args.insert(args.begin(), "xdotool");
    std::vector<char *> argv;
    for (std::string &arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, "xdotool", nullptr, nullptr, argv.data(), environ) != 0)
        die("cannot start xdotool");
    return pid;
}

void finish(pid_t pid)
{
    int status = 0;
    waitpid(pid, &status, 0);
}

// Runs xdotool with `args` to its end.
void xdotoolNow(std::vector<std::string> args)
{
    finish(xdotool(std::move(args)));
}

// Clicks at `at` in the window and returns the milliseconds until the box
// shows other pixels than `empty`, as the header says.
double pressUntilShown(xcb_connection_t *x, xcb_window_t root, const Box &box,
                       const std::vector<std::uint8_t> &empty, int frames)
{
    const Clock::time_point start = Clock::now();
    const pid_t click = xdotool({"click", "1"});
    std::vector<std::uint8_t> underDialog = empty;
    const Clock::time_point limit = start + std::chrono::minutes(5);
    for (;;) {
        std::vector<std::uint8_t> now = grab(x, box);
        if (now != empty && now != underDialog && showsText(now)) {
            if (mappedFrames(x, root) <= frames) {
                const double ms =
                    std::chrono::duration<double, std::milli>(Clock::now() - start).count();
                finish(click);
                return ms;
            }
            underDialog = std::move(now);
        }
        if (Clock::now() > limit)
            die("the list never showed");
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
}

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

    int screenNumber = 0;
    xcb_connection_t *x = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(x))
        die("cannot reach the X server");
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(x));
    for (int i = 0; i < screenNumber; ++i)
        xcb_screen_next(&screens);
    const xcb_window_t root = screens.data->root;

    xdotoolNow({"windowactivate", "--sync", window});
    xdotoolNow({"mousemove", "--window", window, pX, pY});
    std::this_thread::sleep_for(std::chrono::milliseconds(idleMs));
    const std::vector<std::uint8_t> empty = grab(x, box);
    const int frames = mappedFrames(x, root);

    const double cold = pressUntilShown(x, root, box, empty, frames);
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
    const double warm = pressUntilShown(x, root, box, grab(x, box), frames);
    std::printf("warm\t%.1f\n", warm);
    xcb_disconnect(x);
    return 0;
}
