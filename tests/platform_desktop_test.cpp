// What the program prepares before the toolkit starts: the display it looks
// for, the platforms the toolkit will try, the session bus and the runtime
// folder it hands on.

#include "ratingview/platform/desktop.h"

#include "basewriter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {

// The variables prepareDesktop() reads and sets, kept and put back around
// each case.
class Desktop : public ::testing::Test
{
protected:
    static constexpr const char *variables[] = {
        "DISPLAY",
        "WAYLAND_DISPLAY",
        "QT_QPA_PLATFORM",
        "XDG_SESSION_TYPE",
        "XDG_RUNTIME_DIR",
        "HOME",
        "DBUS_SESSION_BUS_ADDRESS",
    };
    void SetUp() override
    {
        for (const char *name : variables)
            kept_.emplace_back(name);
    }
    // Sets the variables `set` names and unsets the others of `variables`.
    static void setOnly(const std::map<std::string, std::string> &set)
    {
        for (const char *name : variables)
            unsetenv(name);
        for (const auto &[name, value] : set)
            setenv(name.c_str(), value.c_str(), 1);
    }
    std::deque<rv::fixture::ScopedVariable> kept_;
};

TEST_F(Desktop, LooksForTheDisplayWhereTheToolkitWill)
{
    struct Case
    {
        const char *name;
        std::map<std::string, std::string> set; // all others of `variables` unset
        bool found;
        const char *looked; // all places looked at, "; " between
    };
    const Case cases[] = {
        {"nothing set", {}, false, "DISPLAY is not set; WAYLAND_DISPLAY is not set"},
        {"an X display that is not there",
         {{"DISPLAY", ":4095"}},
         false,
         "the X display :4095 does not answer; WAYLAND_DISPLAY is not set"},
        {"a Wayland display that is not there",
         {{"WAYLAND_DISPLAY", "/nonexistent/wayland-7"}},
         false,
         "the Wayland display /nonexistent/wayland-7 does not answer; DISPLAY is not set"},
        {"a platform that needs no display", {{"QT_QPA_PLATFORM", "offscreen"}}, true, ""},
        {"X11 asked for, with its options",
         {{"QT_QPA_PLATFORM", "xcb:nograb"}},
         false,
         "DISPLAY is not set"},
        {"a list ending in one that needs none",
         {{"QT_QPA_PLATFORM", "wayland;offscreen"}},
         true,
         ""},
    };
    char program[] = "ratingview";
    char *argv[] = {program, nullptr};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        setOnly(c.set);
        const rv::DisplaySearch search = rv::prepareDesktop(1, argv);
        EXPECT_EQ(search.found, c.found);
        std::string looked;
        for (const std::string &place : search.looked)
            looked += (looked.empty() ? "" : "; ") + place;
        EXPECT_EQ(looked, c.looked);
    }
}

// The platforms the toolkit will try, for the program to check that one of
// them is installed before the toolkit aborts on none.
TEST_F(Desktop, NamesThePlatformsTheToolkitWillTry)
{
    struct Case
    {
        const char *name;
        std::map<std::string, std::string> set; // all others of `variables` unset
        std::vector<std::string> arguments;     // after the program's name
        const char *platforms;                  // " " between
        const char *namedBy;
    };
    const Case cases[] = {
        {"nothing set: X11", {}, {}, "xcb", ""},
        {"a Wayland session", {{"XDG_SESSION_TYPE", "wayland"}}, {}, "wayland xcb", ""},
        {"one that is not installed",
         {{"QT_QPA_PLATFORM", "nonsense"}},
         {},
         "nonsense",
         "QT_QPA_PLATFORM"},
        {"a list, with options",
         {{"QT_QPA_PLATFORM", "linuxfb:fb=/dev/fb1;eglfs"}},
         {},
         "linuxfb eglfs",
         "QT_QPA_PLATFORM"},
        {"the argument before the variable",
         {{"QT_QPA_PLATFORM", "xcb"}},
         {"-platform", "vnc:size=80x60"},
         "vnc",
         "-platform"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        setOnly(c.set);
        std::vector<std::string> arguments = {"ratingview"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        std::vector<char *> argv;
        for (std::string &argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        const rv::DisplaySearch search =
            rv::prepareDesktop(static_cast<int>(arguments.size()), argv.data());
        std::string platforms;
        for (const std::string &platform : search.platforms)
            platforms += (platforms.empty() ? "" : " ") + platform;
        EXPECT_EQ(platforms, c.platforms);
        EXPECT_EQ(search.platformsNamedBy, c.namedBy);
    }
}

TEST_F(Desktop, NamesNoBusWhereNoneRunsAndKeepsOneThatIsNamed)
{
    char program[] = "ratingview";
    char *argv[] = {program, nullptr};
    for (const char *name : variables)
        unsetenv(name);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("XDG_RUNTIME_DIR", "/nonexistent/runtime", 1); // no bus socket there
    rv::prepareDesktop(1, argv);
    ASSERT_NE(std::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr);
    EXPECT_STREQ(std::getenv("DBUS_SESSION_BUS_ADDRESS"), "disabled:");

    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/run/somewhere/bus", 1);
    setenv("XDG_RUNTIME_DIR", "/run/somewhere", 1);
    rv::prepareDesktop(1, argv);
    EXPECT_STREQ(std::getenv("DBUS_SESSION_BUS_ADDRESS"), "unix:path=/run/somewhere/bus");
    // A runtime folder that is not there the toolkit would make: another stands for it.
    EXPECT_STRNE(std::getenv("XDG_RUNTIME_DIR"), "/run/somewhere");
}

// Whether the toolkit takes `path` as its runtime folder as it is, without
// making one of its own: a folder, not a link, of this user, mode 0700.
bool toolkitTakes(const char *path)
{
    struct stat info = {};
    return path && *path == '/' && ::lstat(path, &info) == 0 && S_ISDIR(info.st_mode) &&
           info.st_uid == ::geteuid() && (info.st_mode & 07777) == 0700;
}

// Where the session's runtime folder cannot be used, an existing folder that
// only the user may enter stands for it.
TEST_F(Desktop, GivesTheToolkitARuntimeFolderItTakes)
{
    namespace fs = std::filesystem;
    const fs::path scratch =
        fs::temp_directory_path() / ("ratingview-runtime-" + std::to_string(::getpid()));
    fs::remove_all(scratch);
    const auto folder = [&](const char *name, fs::perms mode) {
        fs::create_directories(scratch / name);
        fs::permissions(scratch / name, mode);
        return (scratch / name).string();
    };
    using enum fs::perms;
    const std::string home700 = folder("home700", owner_all);
    const std::string home755 =
        folder("home755", owner_all | group_read | group_exec | others_read | others_exec);
    folder("home755/a-shared", owner_all | others_read | others_exec);
    const std::string inHome = folder("home755/b-private", owner_all);
    const std::string bare755 = folder("bare755", owner_all | others_read | others_exec);
    const std::string runtime700 = folder("runtime700", owner_all);
    fs::create_directory_symlink(runtime700, scratch / "link");
    const std::string runtime500 = folder("runtime500", owner_all);
    // The session's bus, in a runtime folder the toolkit will not take.
    const std::string bus = runtime500 + "/bus";
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    bus.copy(address.sun_path, sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr *>(&address), sizeof address), 0);
    fs::permissions(runtime500, owner_read | owner_exec);

    // The user's own runtime folder stands first for one that cannot be used.
    const std::string own = "/run/user/" + std::to_string(::geteuid());
    const bool hasOwn = toolkitTakes(own.c_str());
    struct Case
    {
        const char *name;
        std::map<std::string, std::string> set; // all others of `variables` unset
        std::string runtime;                    // empty: any the toolkit takes
        const char *busAddress;                 // nullptr: not named
    };
    const Case cases[] = {
        {"one the toolkit takes is kept",
         {{"XDG_RUNTIME_DIR", runtime700}, {"HOME", home700}},
         runtime700,
         "disabled:"},
        {"one of the wrong mode (0500): the private home stands for it, and the bus in it is "
         "named",
         {{"XDG_RUNTIME_DIR", runtime500}, {"HOME", home700}},
         hasOwn ? own : home700,
         nullptr},
        {"a link to one: the toolkit takes no link",
         {{"XDG_RUNTIME_DIR", (scratch / "link").string()}, {"HOME", home700}},
         hasOwn ? own : home700,
         "disabled:"},
        {"none, and a home others may enter: a private folder in it",
         {{"HOME", home755}},
         hasOwn ? own : inHome,
         "disabled:"},
        {"none, and a home others may enter with nothing private in it",
         {{"HOME", bare755}},
         "",
         "disabled:"},
        {"none, and no HOME", {}, "", "disabled:"},
    };
    char program[] = "ratingview";
    char *argv[] = {program, nullptr};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        setOnly(c.set);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        rv::prepareDesktop(1, argv);
        const char *runtime = std::getenv("XDG_RUNTIME_DIR");
        EXPECT_TRUE(toolkitTakes(runtime)) << (runtime ? runtime : "(unset)");
        if (!c.runtime.empty()) {
            EXPECT_EQ(runtime ? runtime : "", c.runtime);
        } else if (runtime) {
            EXPECT_FALSE(std::string_view(runtime).starts_with(scratch.string())) << runtime;
        }
        const char *named = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        EXPECT_STREQ(named, c.busAddress ? c.busAddress : ("unix:path=" + bus).c_str());
    }
    ::close(listener);
    fs::permissions(runtime500, owner_all);
    fs::remove_all(scratch);
}

} // namespace
