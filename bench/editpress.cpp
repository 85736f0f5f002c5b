// editpress: times edits of the viewing box of a running ratingview window
// as a user feels them, from outside the program: the list opened, the caret
// put in a line found by "Searsh", then for each edit an idle moment, a real
// key through the X server's input (xdotool), and the screen polled until
// the box's pixels change. Tooling for scripts/bench-edit only.
//
//   editpress WINDOW IDLE_MS BOX_X BOX_Y BOX_W BOX_H WATCH_X WATCH_Y WATCH_W WATCH_H
//             P_X P_Y TS_X TS_Y P2_X P2_Y ALL_X ALL_Y NEEDLE
//
// Positions are in the window's client area; BOX is the viewing box, WATCH
// the patch watched for a change (the box and "Open base", which an edit
// that empties the box or fills it again enables or greys: the undo of a
// removed list puts the caret at its end, on the empty line after its last
// line break, and so the box alone may look as it did). "Open base" is pressed, NEEDLE
// typed into the search box and "Searsh" pressed; a click into the box puts
// the caret on the line found. Then, each after IDLE_MS of idling, with the
// box left as the one before left it, it prints tab-separated:
//   open MS       "Open base" to the list's pixels (for reference)
//   key MS        a letter typed in the line
//   selectall MS  Ctrl+A, to the selection's pixels
//   delete MS     Delete, to the empty box
//   undo MS       Ctrl+Z, to the list's pixels again
// and then checks, untimed, that Up from there shows text.
// Each time runs from the key's command handed to an xdotool started ahead
// (without the modifier's delay xdotool puts between the keys of Ctrl+A,
// as a user holds Ctrl down before the letter). The caret blinks while
// the box has the focus: what the box showed while idling, caret on and off,
// does not count as a change.
#include "xscreen.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace xscreen;

using Pixels = std::vector<std::uint8_t>;

// What the box shows over `idle`: each look it had, the caret's blink
// included.
std::vector<Pixels> looksWhileIdle(xcb_connection_t *x, const Box &box,
                                   std::chrono::milliseconds idle)
{
    std::vector<Pixels> looks;
    const Clock::time_point end = Clock::now() + idle;
    while (Clock::now() < end) {
        Pixels now = grab(x, box);
        if (std::find(looks.begin(), looks.end(), now) == looks.end())
            looks.push_back(std::move(now));
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return looks;
}

// Presses `key` and returns the milliseconds until the patch looks other
// than in `looks`.
double keyUntilChanged(xcb_connection_t *x, const Box &box, const std::vector<Pixels> &looks,
                       Typist &typist, const std::string &key)
{
    const Clock::time_point start = Clock::now();
    typist.send("key --delay 0 " + key);
    const Clock::time_point limit = start + std::chrono::minutes(2);
    for (;;) {
        Pixels now = grab(x, box);
        if (std::find(looks.begin(), looks.end(), now) == looks.end())
            return msSince(start);
        if (Clock::now() > limit)
            die(("nothing changed after " + key).c_str());
        std::this_thread::sleep_for(std::chrono::microseconds(250));
    }
}

// Waits until the box looks other than `before` with no dialog up.
void waitForOther(xcb_connection_t *x, xcb_window_t root, const Box &box, const Pixels &before,
                  int frames, const char *what)
{
    const Clock::time_point limit = Clock::now() + std::chrono::minutes(2);
    while (grab(x, box) == before) {
        if (Clock::now() > limit)
            die(what);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (mappedFrames(x, root) > frames)
        die("a dialog came up: the search text is not in the list?");
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 20) {
        std::fprintf(stderr, "usage: editpress WINDOW IDLE_MS BOX_X BOX_Y BOX_W BOX_H WATCH_X "
                             "WATCH_Y WATCH_W WATCH_H P_X P_Y TS_X TS_Y P2_X P2_Y ALL_X ALL_Y "
                             "NEEDLE\n");
        return 2;
    }
    const std::string window = argv[1];
    const std::chrono::milliseconds idle(std::atol(argv[2]));
    const auto number = [&](int i) { return static_cast<int>(std::atol(argv[i])); };
    const Box box{static_cast<xcb_window_t>(std::strtoul(argv[1], nullptr, 0)),
                  static_cast<std::int16_t>(number(3)), static_cast<std::int16_t>(number(4)),
                  static_cast<std::uint16_t>(number(5)), static_cast<std::uint16_t>(number(6))};
    const Box watched{box.window, static_cast<std::int16_t>(number(7)),
                      static_cast<std::int16_t>(number(8)), static_cast<std::uint16_t>(number(9)),
                      static_cast<std::uint16_t>(number(10))};
    const std::string pX = argv[11], pY = argv[12], tsX = argv[13], tsY = argv[14];
    const std::string p2X = argv[15], p2Y = argv[16], allX = argv[17], allY = argv[18];
    const std::string needle = argv[19];

    const Server server = connect();
    xcb_connection_t *x = server.x;

    xdotoolNow({"windowactivate", "--sync", window});
    xdotoolNow({"mousemove", "--window", window, pX, pY});
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const int frames = mappedFrames(x, server.root);
    const double open = clickUntilShown(x, server.root, box, grab(x, box), frames);
    std::printf("open\t%.1f\n", open);
    std::fflush(stdout);

    // The caret into the line found, the box focused.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const Pixels opened = grab(x, box);
    xdotoolNow({"mousemove", "--window", window, tsX, tsY, "click", "1"});
    xdotoolNow({"type", "--delay", "5", needle});
    xdotoolNow({"mousemove", "--window", window, p2X, p2Y, "click", "1"});
    waitForOther(x, server.root, box, opened, frames, "the search never showed the line");
    std::this_thread::sleep_for(std::chrono::milliseconds(500)); // past a double click
    xdotoolNow({"mousemove", "--window", window, allX, allY, "click", "1"});
    Typist typist;

    struct Step
    {
        const char *name;
        const char *key;
        int text; // whether the box shows text after it: 1, 0, -1 either (see above)
    };
    for (const Step &step : {Step{"key", "x", 1}, Step{"selectall", "ctrl+a", -1},
                             Step{"delete", "Delete", 0}, Step{"undo", "ctrl+z", -1}}) {
        const std::vector<Pixels> looks = looksWhileIdle(x, watched, idle);
        const double ms = keyUntilChanged(x, watched, looks, typist, step.key);
        if (step.text >= 0 && showsText(grab(x, box)) != (step.text == 1))
            die((std::string(step.name) + " left the box " +
                 (step.text == 1 ? "without text" : "with text"))
                    .c_str());
        std::printf("%s\t%.1f\n", step.name, ms);
        std::fflush(stdout);
    }
    const std::vector<Pixels> looks = looksWhileIdle(x, watched, std::chrono::milliseconds(600));
    keyUntilChanged(x, watched, looks, typist, "Up");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (!showsText(grab(x, box)))
        die("the undo did not bring the list back");
    xcb_disconnect(x);
    return 0;
}
