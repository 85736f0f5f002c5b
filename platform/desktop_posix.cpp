#include "ratingview/platform/desktop.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <optional>
#include <pwd.h>
#include <string_view>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#ifdef RATINGVIEW_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace rv {

namespace {

std::optional<std::string> environment(const char *name)
{
    const char *value = std::getenv(name);
    if (!value || !*value)
        return std::nullopt;
    return std::string(value);
}

// The value of the argument `name` ("-display", or "--display"), if given.
std::optional<std::string> argument(int argc, char **argv, std::string_view name)
{
    for (int i = 1; i + 1 < argc; ++i) {
        std::string_view arg = argv[i] ? argv[i] : "";
        if (arg.starts_with("--"))
            arg.remove_prefix(1);
        if (arg == name)
            return std::string(argv[i + 1]);
    }
    return std::nullopt;
}

// A folder that may stand for the runtime folder: at an absolute path, a
// folder of its own (not a link), owned by this user, which only the user
// may enter (mode 0700). The toolkit takes it as it is and only looks into it.
bool isPrivateFolder(const std::string &path)
{
    struct stat info = {};
    return path.starts_with('/') && ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
           info.st_uid == ::geteuid() && (info.st_mode & 07777) == 0700;
}

// The first private folder in `folder` by name, if any.
std::optional<std::string> privateFolderIn(const std::string &folder)
{
    DIR *dir = ::opendir(folder.c_str());
    if (!dir)
        return std::nullopt;
    std::vector<std::string> names;
    while (const dirent *entry = ::readdir(dir))
        if (std::string_view name = entry->d_name; name != "." && name != "..")
            names.emplace_back(name);
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    for (const std::string &name : names)
        if (std::string path = folder + "/" + name; isPrivateFolder(path))
            return path;
    return std::nullopt;
}

// An existing folder that only the user may enter, to stand for a runtime
// folder the session lacks: the user's own (/run/user/UID); the home folder
// or a folder in it; the home the password file names, or a folder in it;
// the one the toolkit itself would make in the temporary folder, where an
// earlier program made it.
std::optional<std::string> privateStandIn(const std::string &own)
{
    if (isPrivateFolder(own))
        return own;
    std::vector<std::string> homes;
    if (auto home = environment("HOME"))
        homes.push_back(std::move(*home));
    const passwd *user = ::getpwuid(::geteuid());
    if (user && user->pw_dir && *user->pw_dir)
        homes.emplace_back(user->pw_dir);
    for (std::size_t i = 0; i < homes.size(); ++i) {
        if (i > 0 && homes[i] == homes[0])
            continue;
        if (isPrivateFolder(homes[i]))
            return homes[i];
        if (auto inside = privateFolderIn(homes[i]))
            return inside;
    }
    if (user && user->pw_name) {
        std::string made = environment("TMPDIR").value_or("/tmp");
        while (made.size() > 1 && made.back() == '/')
            made.pop_back();
        made += "/runtime-" + std::string(user->pw_name);
        if (isPrivateFolder(made))
            return made;
    }
    return std::nullopt;
}

bool isSocket(const std::string &path)
{
    struct stat info = {};
    return ::stat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

bool connects(const std::string &socketPath)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (socketPath.size() >= sizeof address.sun_path)
        return false;
    socketPath.copy(address.sun_path, sizeof address.sun_path - 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool connected =
        ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

// Makes XDG_RUNTIME_DIR name a folder the toolkit takes, where one exists,
// and returns the session's runtime folder, where its bus and its Wayland
// display have their sockets, if there is one.
std::optional<std::string> chooseRuntimeFolder()
{
    const std::optional<std::string> named = environment("XDG_RUNTIME_DIR");
    if (named && isPrivateFolder(*named))
        return named;
    // The toolkit looks into the runtime folder as it starts. Where the
    // variable names none it takes (unset, or a folder others may enter or
    // the user may not write), it makes one of its own in the temporary
    // folder and warns; any folder that already exists and only the user
    // may enter does as well, and nothing is written there.
    const std::string own = "/run/user/" + std::to_string(::geteuid());
    if (const auto standIn = privateStandIn(own))
        ::setenv("XDG_RUNTIME_DIR", standIn->c_str(), 1);
    if (named)
        return named;
    if (isPrivateFolder(own))
        return own;
    return std::nullopt;
}

// `text` as a value in a D-Bus address, where all but a few characters are
// written as %XX.
std::string busAddressValue(std::string_view text)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string value;
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (std::isalnum(u) || std::string_view("-_/.\\*").find(c) != std::string_view::npos) {
            value += c;
        } else {
            value += '%';
            value += digits[u >> 4];
            value += digits[u & 15];
        }
    }
    return value;
}

// The names of the platforms the toolkit will try, in its order, each
// without its options (what follows ':'), and what named them.
std::vector<std::string> platformsToTry(int argc, char **argv, std::string &namedBy)
{
    std::optional<std::string> named = argument(argc, argv, "-platform");
    namedBy = "-platform";
    if (!named) {
        named = environment("QT_QPA_PLATFORM");
        namedBy = "QT_QPA_PLATFORM";
    }
    if (!named) {
        namedBy.clear();
        // Wayland first in a Wayland session, X11 always.
        if (environment("WAYLAND_DISPLAY") || environment("XDG_SESSION_TYPE") == "wayland")
            return {"wayland", "xcb"};
        return {"xcb", "no wayland"};
    }
    std::vector<std::string> names;
    std::string_view rest = *named;
    while (!rest.empty()) {
        const std::string_view one = rest.substr(0, rest.find(';'));
        rest.remove_prefix(std::min(rest.size(), one.size() + 1));
        const std::string_view name = one.substr(0, one.find(':'));
        if (!name.empty())
            names.emplace_back(name);
    }
    return names;
}

#ifdef RATINGVIEW_HAVE_XCB
struct XConnection
{
    xcb_connection_t *connection = nullptr;
    int screen = 0;
    ~XConnection()
    {
        if (connection)
            xcb_disconnect(connection);
    }
};

xcb_atom_t atom(xcb_connection_t *connection, const std::string &name)
{
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
        connection,
        xcb_intern_atom(connection, 1, static_cast<std::uint16_t>(name.size()), name.data()),
        nullptr);
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return result;
}

std::string machineId()
{
    for (const char *path : {"/var/lib/dbus/machine-id", "/etc/machine-id"}) {
        std::ifstream in(path);
        std::string id;
        if (in >> id && !id.empty())
            return id;
    }
    return {};
}

// The address of a session bus that was started for this X display and user
// (as D-Bus's own autolaunch does, by a selection on the display), if any.
std::optional<std::string> busOfDisplay(xcb_connection_t *connection)
{
    const passwd *user = ::getpwuid(::getuid());
    const std::string machine = machineId();
    if (!user || machine.empty())
        return std::nullopt;
    const xcb_atom_t selection = atom(connection, "_DBUS_SESSION_BUS_SELECTION_" +
                                                      std::string(user->pw_name) + "_" + machine);
    const xcb_atom_t property = atom(connection, "_DBUS_SESSION_BUS_ADDRESS");
    if (selection == XCB_ATOM_NONE || property == XCB_ATOM_NONE)
        return std::nullopt;
    xcb_get_selection_owner_reply_t *owner = xcb_get_selection_owner_reply(
        connection, xcb_get_selection_owner(connection, selection), nullptr);
    const xcb_window_t window = owner ? owner->owner : xcb_window_t{XCB_WINDOW_NONE};
    std::free(owner);
    if (window == XCB_WINDOW_NONE)
        return std::nullopt;
    xcb_get_property_reply_t *value = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, property, XCB_ATOM_STRING, 0, 1024),
        nullptr);
    std::optional<std::string> address;
    if (value && value->format == 8 && xcb_get_property_value_length(value) > 0)
        address.emplace(static_cast<const char *>(xcb_get_property_value(value)),
                        static_cast<std::size_t>(xcb_get_property_value_length(value)));
    std::free(value);
    return address;
}
#endif

} // namespace

DisplaySearch prepareDesktop(int argc, char **argv)
{
    const std::optional<std::string> runtime = chooseRuntimeFolder();

    DisplaySearch search;
#ifdef RATINGVIEW_HAVE_XCB
    XConnection x;
#endif
    const std::vector<std::string> platforms = platformsToTry(argc, argv, search.platformsNamedBy);
    search.platformPluginPath =
        argument(argc, argv, "-platformpluginpath")
            .value_or(environment("QT_QPA_PLATFORM_PLUGIN_PATH").value_or(""));
    for (const std::string &platform : platforms)
        if (platform != "no wayland")
            search.platforms.push_back(platform);
    for (const std::string &platform : platforms) {
        if (platform == "xcb") {
            std::optional<std::string> display = argument(argc, argv, "-display");
            if (!display)
                display = environment("DISPLAY");
            if (!display) {
                search.looked.push_back("DISPLAY is not set");
                continue;
            }
#ifdef RATINGVIEW_HAVE_XCB
            if (!x.connection) {
                x.connection = xcb_connect(display->c_str(), &x.screen);
                if (xcb_connection_has_error(x.connection)) {
                    xcb_disconnect(x.connection);
                    x.connection = nullptr;
                    search.looked.push_back("the X display " + *display + " does not answer");
                    continue;
                }
            }
#endif
            search.found = true;
        } else if (platform == "no wayland") {
            search.looked.push_back("WAYLAND_DISPLAY is not set");
        } else if (platform.starts_with("wayland")) {
            const std::optional<std::string> display = environment("WAYLAND_DISPLAY");
            const std::string name = display.value_or("wayland-0");
            const std::string socket =
                name.starts_with('/') ? name : (runtime ? *runtime + "/" + name : std::string());
            if (!socket.empty() && connects(socket)) {
                search.found = true;
                // Named in the session's runtime folder, where another now
                // stands for it: the display library looks it up there.
                if (runtime && !name.starts_with('/') && environment("XDG_RUNTIME_DIR") != runtime)
                    ::setenv("WAYLAND_DISPLAY", socket.c_str(), 1);
            } else if (display) {
                search.looked.push_back("the Wayland display " + name + " does not answer");
            } else {
                search.looked.push_back("WAYLAND_DISPLAY is not set");
            }
        } else {
            search.found = true; // drawn without a display server
        }
        if (search.found)
            break;
    }
    if (search.found)
        search.looked.clear();

    if (!environment("DBUS_SESSION_BUS_ADDRESS")) {
        if (runtime && isSocket(*runtime + "/bus")) {
            // The bus library looks for it in XDG_RUNTIME_DIR, which may now
            // name a folder that stands in for the session's.
            if (environment("XDG_RUNTIME_DIR") != runtime)
                ::setenv("DBUS_SESSION_BUS_ADDRESS",
                         ("unix:path=" + busAddressValue(*runtime + "/bus")).c_str(), 0);
        } else {
            std::optional<std::string> address;
#ifdef RATINGVIEW_HAVE_XCB
            if (x.connection)
                address = busOfDisplay(x.connection);
#endif
            // "disabled:" names no transport: the bus library then fails to
            // connect instead of starting a bus of its own for the display.
            ::setenv("DBUS_SESSION_BUS_ADDRESS", address ? address->c_str() : "disabled:", 0);
        }
    }
    return search;
}

} // namespace rv
