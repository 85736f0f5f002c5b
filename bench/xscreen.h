// What the benchmarks timed from outside the program share: the X server
// reached, the screen's pixels read through it, xdotool started for real
// input, and "Open base" pressed until the list shows. Tooling for the
// benchmarks only.
#pragma once

#include <xcb/xcb.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

extern char **environ;
extern char *program_invocation_short_name;

namespace xscreen {

using Clock = std::chrono::steady_clock;

struct Box
{
    xcb_window_t window;
    std::int16_t x, y;
    std::uint16_t width, height;
};

[[noreturn]] inline void die(const char *what)
{
    std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, what);
    std::exit(1);
}

inline double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The pixels of the box as they are on the screen now.
inline std::vector<std::uint8_t> grab(xcb_connection_t *x, const Box &box)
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

inline std::size_t darkPixels(const std::vector<std::uint8_t> &pixels)
{
    std::size_t dark = 0;
    for (std::size_t i = 0; i + 3 < pixels.size(); i += 4)
        dark += pixels[i] < 96 && pixels[i + 1] < 96 && pixels[i + 2] < 96;
    return dark;
}

// Whether the pixels hold text: more dark pixels than a caret has.
inline bool showsText(const std::vector<std::uint8_t> &pixels)
{
    return darkPixels(pixels) > 100;
}

// The top-level frames the window manager has mapped: one more than at the
// start while a dialog of the program is up.
inline int mappedFrames(xcb_connection_t *x, xcb_window_t root)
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
inline pid_t xdotool(std::vector<std::string> args)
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

inline void finish(pid_t pid)
{
    int status = 0;
    waitpid(pid, &status, 0);
}

// Runs xdotool with `args` to its end.
inline void xdotoolNow(std::vector<std::string> args)
{
    finish(xdotool(std::move(args)));
}

// An xdotool started ahead, reading its commands as they come (xdotool -),
// so that input is timed from the command on, without the program's start.
class Typist
{
public:
    Typist()
    {
        int ends[2];
        if (pipe(ends) != 0)
            die("cannot make a pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, ends[0], 0);
        posix_spawn_file_actions_addclose(&actions, ends[1]);
        char name[] = "xdotool", fromInput[] = "-";
        char *argv[] = {name, fromInput, nullptr};
        if (posix_spawnp(&pid_, "xdotool", &actions, nullptr, argv, environ) != 0)
            die("cannot start xdotool");
        posix_spawn_file_actions_destroy(&actions);
        close(ends[0]);
        commands_ = ends[1];
    }
    ~Typist()
    {
        close(commands_);
        finish(pid_);
    }
    Typist(const Typist &) = delete;
    Typist &operator=(const Typist &) = delete;

    // Hands xdotool one command line; it runs it at once.
    void send(const std::string &command)
    {
        const std::string line = command + "\n";
        if (write(commands_, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
            die("xdotool does not take its commands");
    }

private:
    pid_t pid_ = 0;
    int commands_ = -1;
};

// Clicks where the pointer is and returns the milliseconds until the box
// shows text and other pixels than `empty`, with no window of the program
// up but its `frames` (a long open shows a progress dialog, and what shows
// over the box then is not the list: what the dialog left there does not
// count either).
inline double clickUntilShown(xcb_connection_t *x, xcb_window_t root, const Box &box,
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
                const double ms = msSince(start);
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

// The X server named by $DISPLAY, and its first screen's root window.
struct Server
{
    xcb_connection_t *x = nullptr;
    xcb_window_t root = 0;
};

inline Server connect()
{
    int screenNumber = 0;
    Server server;
    server.x = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(server.x))
        die("cannot reach the X server");
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(server.x));
    for (int i = 0; i < screenNumber; ++i)
        xcb_screen_next(&screens);
    server.root = screens.data->root;
    return server;
}

} // namespace xscreen
