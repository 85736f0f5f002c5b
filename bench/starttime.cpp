// starttime: starts a program on the X server and times it, from outside,
// from its exec until its window's pixels show on the screen: its start as a
// user feels it. Tooling for scripts/bench-start only.
//
//   starttime QUIET_MS COMMAND [ARGS...]
//   starttime exit COMMAND [ARGS...]
//
// Needs a window manager (it finds the window in _NET_CLIENT_LIST by the
// program's _NET_WM_PID). Polls the window's pixels from the moment the
// manager lists it; once they have stayed the same for QUIET_MS, they are the
// drawn window, and the time printed (milliseconds) is from just before the
// exec to the first poll whose pixels were those, give or take a caret
// (a few hundred pixels). Then ends COMMAND.
//
// With "exit", for a program that ends once its window is drawn (on a platform
// without a screen to poll), it prints the milliseconds from just before the
// exec to the program's end, which must be a success.
#include "xscreen.h"

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace {

using xscreen::Clock;

template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

// Ends the started program first, so that a failed timing leaves none behind.
[[noreturn]] void die(const char *what, pid_t child)
{
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    xscreen::die(what);
}

xcb_atom_t atom(xcb_connection_t *x, const char *name)
{
    Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(
            x, xcb_intern_atom(x, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr),
        &std::free);
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// The values of a 32-bit property of `window` (windows, cardinals).
std::vector<std::uint32_t> property(xcb_connection_t *x, xcb_window_t window, xcb_atom_t name,
                                    xcb_atom_t type)
{
    Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(x, xcb_get_property(x, 0, window, name, type, 0, 4096), nullptr),
        &std::free);
    if (!reply || reply->format != 32)
        return {};
    const auto *values = static_cast<const std::uint32_t *>(xcb_get_property_value(reply.get()));
    return {values, values + xcb_get_property_value_length(reply.get()) / 4};
}

// The window of process `pid` that the window manager lists, if any yet.
xcb_window_t windowOf(xcb_connection_t *x, xcb_window_t root, pid_t pid, xcb_atom_t clients,
                      xcb_atom_t wmPid)
{
    for (const std::uint32_t window : property(x, root, clients, XCB_ATOM_WINDOW)) {
        const std::vector<std::uint32_t> owner = property(x, window, wmPid, XCB_ATOM_CARDINAL);
        if (!owner.empty() && owner[0] == static_cast<std::uint32_t>(pid))
            return window;
    }
    return XCB_WINDOW_NONE;
}

// The window's pixels now, or none while it is not viewable.
std::vector<std::uint8_t> grab(xcb_connection_t *x, xcb_window_t window)
{
    Reply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(x, xcb_get_window_attributes(x, window), nullptr),
        &std::free);
    if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
        return {};
    Reply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(x, xcb_get_geometry(x, window), nullptr), &std::free);
    if (!geometry)
        return {};
    Reply<xcb_get_image_reply_t> image(
        xcb_get_image_reply(x,
                            xcb_get_image(x, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0,
                                          geometry->width, geometry->height, ~0u),
                            nullptr),
        &std::free);
    if (!image)
        return {};
    const std::uint8_t *data = xcb_get_image_data(image.get());
    return {data, data + xcb_get_image_data_length(image.get())};
}

// How many of the 4-byte pixels of `a` and `b` differ; all where the sizes do.
std::size_t differing(const std::vector<std::uint8_t> &a, const std::vector<std::uint8_t> &b)
{
    if (a.size() != b.size())
        return std::max(a.size(), b.size()) / 4;
    std::size_t count = 0;
    for (std::size_t i = 0; i + 3 < a.size(); i += 4)
        count += std::memcmp(&a[i], &b[i], 3) != 0;
    return count;
}

struct Frame
{
    Clock::time_point at;
    std::vector<std::uint8_t> pixels;
};

// The milliseconds from before the exec of `argv` to its successful end.
int timeToExit(char **argv)
{
    pid_t child = 0;
    const Clock::time_point start = Clock::now();
    if (posix_spawnp(&child, argv[0], nullptr, nullptr, argv, environ) != 0)
        xscreen::die("cannot start the command");
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        xscreen::die("the program failed");
    std::printf("%.1f\n", xscreen::msSince(start));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: starttime QUIET_MS|exit COMMAND [ARGS...]\n");
        return 2;
    }
    if (std::strcmp(argv[1], "exit") == 0)
        return timeToExit(argv + 2);
    const auto quiet = std::chrono::milliseconds(std::atol(argv[1]));
    const xscreen::Server server = xscreen::connect();
    xcb_connection_t *x = server.x;
    const xcb_window_t root = server.root;
    const xcb_atom_t clients = atom(x, "_NET_CLIENT_LIST");
    const xcb_atom_t wmPid = atom(x, "_NET_WM_PID");

    pid_t child = 0;
    const Clock::time_point start = Clock::now();
    if (posix_spawnp(&child, argv[2], nullptr, nullptr, argv + 2, environ) != 0)
        xscreen::die("cannot start the command");

    // Each change of the pixels, with when it was first seen.
    std::vector<Frame> frames;
    xcb_window_t window = XCB_WINDOW_NONE;
    const Clock::time_point limit = start + std::chrono::seconds(30);
    for (;;) {
        const Clock::time_point now = Clock::now();
        if (now > limit)
            die("the window never settled", child);
        if (waitpid(child, nullptr, WNOHANG) == child)
            xscreen::die("the program ended before its window settled");
        if (window == XCB_WINDOW_NONE)
            window = windowOf(x, root, child, clients, wmPid);
        if (window != XCB_WINDOW_NONE) {
            std::vector<std::uint8_t> pixels = grab(x, window);
            if (!pixels.empty() && (frames.empty() || pixels != frames.back().pixels))
                frames.push_back({now, std::move(pixels)});
            else if (!frames.empty() && now - frames.back().at >= quiet)
                break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(250));
    }
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
    xcb_disconnect(x);

    // A caret or a focus frame may come and go after the window is drawn.
    const std::vector<std::uint8_t> &drawn = frames.back().pixels;
    const std::size_t slack = 300;
    for (const Frame &frame : frames)
        if (differing(frame.pixels, drawn) <= slack) {
            std::printf("%.1f\n",
                        std::chrono::duration<double, std::milli>(frame.at - start).count());
            return 0;
        }
    return 1; // not reached: the last frame is the drawn one
}
