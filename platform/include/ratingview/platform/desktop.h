#pragma once

#include <string>
#include <vector>

namespace rv {

// Where the window toolkit would look for a display, and what was there.
struct DisplaySearch
{
    bool found = false;
    // When none was found: one line for each place looked at in vain
    // ("DISPLAY is not set", "the X display :5 does not answer").
    std::vector<std::string> looked;
    // The platforms the toolkit will try, in its order, each by its name
    // without options ("xcb" for "xcb:nograb"), and what named them: the
    // argument "-platform", the variable "QT_QPA_PLATFORM", or nothing for
    // the toolkit's own choice.
    std::vector<std::string> platforms;
    std::string platformsNamedBy;
    // The folder the argument "-platformpluginpath" or the variable
    // QT_QPA_PLATFORM_PLUGIN_PATH names, where the toolkit looks for its
    // platforms first; empty where neither does.
    std::string platformPluginPath;
};

// Gets the session ready for the window toolkit, before it starts, and says
// whether it will find a display. Call first thing in main(), before any
// thread is started: it sets environment variables (below).
//
// The display is looked for as the toolkit picks its platform: those that
// QT_QPA_PLATFORM (or the argument -platform) names, else Wayland and X11. An
// X display (DISPLAY, or the argument -display) is tried by connecting to it,
// a Wayland one (WAYLAND_DISPLAY) by connecting to its socket; a platform that
// needs no display server (offscreen, vnc, linuxfb, ...) counts as found.
//
// The session is left as it is: where it has no runtime folder
// (XDG_RUNTIME_DIR) that the toolkit takes as it is (unset, or a folder that
// others may enter or the user may not write), an existing folder that only
// the user may enter stands for it, so that the toolkit does not make one in
// the temporary folder: the user's own (/run/user/UID), the home folder or a
// folder in it, the home the password file names or a folder in it, or the
// one the toolkit made there before. Sockets named in the session's runtime
// folder are then named by their whole paths (WAYLAND_DISPLAY, the bus).
// Where no session bus is named (DBUS_SESSION_BUS_ADDRESS), the one in the
// runtime folder or the one already started for the X display is used, and
// where there is none, the bus is switched off, so that none is started for
// the program; accessibility and the like work wherever a bus runs.
// Allocates; throws only std::bad_alloc.
DisplaySearch prepareDesktop(int argc, char **argv);

} // namespace rv
