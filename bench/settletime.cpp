// settletime: starts a program on the X server and times it until the screen
// stops changing, for a baseline program whose work shows on the screen as it
// goes (a log viewer indexing a file). Tooling for scripts/bench only.
//
//   settletime QUIET_MS COMMAND [ARGS...]
//
// Polls the whole screen; prints the milliseconds from the start of COMMAND to
// the last change after which the screen stayed the same for QUIET_MS, then
// ends COMMAND.
#include <xcb/xcb.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;

std::vector<std::uint8_t> grab(xcb_connection_t *x, const xcb_screen_t &screen)
{
    std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> reply(
        xcb_get_image_reply(x,
                            xcb_get_image(x, XCB_IMAGE_FORMAT_Z_PIXMAP, screen.root, 0, 0,
                                          screen.width_in_pixels, screen.height_in_pixels, ~0u),
                            nullptr),
        &std::free);
    if (!reply) {
        std::fprintf(stderr, "settletime: cannot read the screen\n");
        std::exit(1);
    }
    const std::uint8_t *data = xcb_get_image_data(reply.get());
    return {data, data + xcb_get_image_data_length(reply.get())};
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: settletime QUIET_MS COMMAND [ARGS...]\n");
        return 2;
    }
    const auto quiet = std::chrono::milliseconds(std::atol(argv[1]));
    int screenNumber = 0;
    xcb_connection_t *x = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(x)) {
        std::fprintf(stderr, "settletime: cannot reach the X server\n");
        return 1;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(x));
    for (int i = 0; i < screenNumber; ++i)
        xcb_screen_next(&screens);
    const xcb_screen_t &screen = *screens.data;

    std::vector<std::uint8_t> last = grab(x, screen);
    const Clock::time_point start = Clock::now();
    // What the program writes is no part of the figure.
    posix_spawn_file_actions_t quietOutput;
    posix_spawn_file_actions_init(&quietOutput);
    posix_spawn_file_actions_addopen(&quietOutput, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quietOutput, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[2], &quietOutput, nullptr, argv + 2, environ) != 0) {
        std::fprintf(stderr, "settletime: cannot start %s\n", argv[2]);
        return 1;
    }
    Clock::time_point changed = start;
    const Clock::time_point limit = start + std::chrono::minutes(5);
    for (;;) {
        std::vector<std::uint8_t> now = grab(x, screen);
        const Clock::time_point at = Clock::now();
        if (now != last) {
            changed = at;
            last = std::move(now);
        } else if (changed != start && at - changed >= quiet) {
            break;
        }
        if (at > limit)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::printf("%.1f\n", std::chrono::duration<double, std::milli>(changed - start).count());
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    xcb_disconnect(x);
    return 0;
}
