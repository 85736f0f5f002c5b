// Before and while the toolkit starts: the window platform it will use, or why not.

#pragma once

#include "ratingview/platform/desktop.h"

#include <string>
#include <vector>

namespace rv {

// The window platforms installed for the toolkit: the names its platform
// plugins answer to, sorted, and the folders that were there to look in, in
// the toolkit's order (the one -platformpluginpath or
// QT_QPA_PLATFORM_PLUGIN_PATH names, then the platforms folder of each plugin
// folder and of the program's own). For before the
// application object exists; reads each plugin's metadata without loading
// it. Allocates.
struct InstalledPlatforms
{
    std::vector<std::string> names;
    std::vector<std::string> folders;
};
InstalledPlatforms installedPlatforms(const std::string &pluginPath, const char *program);

// Where the toolkit cannot start the window's platform it aborts, leaving a
// core file. Called before the application object is made, with the
// platforms it will try (`display.platforms`, in its order; none where the
// system gives the program its window without a choice): returns false,
// having said on standard error which platform is missing and what is
// installed, where none of them is installed. Otherwise it watches the
// start: should the toolkit meet a fault it cannot go on from, the program
// says so and ends with status 1 instead. `program` is argv[0].
bool platformInstalled(const DisplaySearch &display, const char *program);

// Called once the application object is made: ends the watch, and returns
// false, having said so, where the platform started without a screen to
// show the window on (the toolkit would abort as the window is shown).
bool platformStarted();

} // namespace rv
