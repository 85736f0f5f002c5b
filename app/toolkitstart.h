// The start of the window toolkit: the window platform it will use, or why not.

#pragma once

#include "fontwarmup.h"

#include <memory>
#include <string>
#include <vector>

class QApplication;

namespace rv {

// The window platforms installed for the toolkit: the names its platform
// plugins answer to, sorted, and the folders that were there to look in, in
// the toolkit's order (the one -platformpluginpath or
// QT_QPA_PLATFORM_PLUGIN_PATH names, then the platforms folder of each plugin
// folder and of the program's own). Also for before the application object
// exists; reads each plugin's metadata without loading it, which takes
// milliseconds. Allocates.
struct InstalledPlatforms
{
    std::vector<std::string> names;
    std::vector<std::string> folders;
};
InstalledPlatforms installedPlatforms(const std::string &pluginPath, const char *program);

// The toolkit started for the window: the application object, and the
// warm-up of its fonts that may still be reading (made after it, it goes
// first).
struct StartedToolkit
{
    std::unique_ptr<QApplication> application;
    std::unique_ptr<FontWarmUp> fonts;
};

// The program's start up to its window: gets the session ready for the
// toolkit (prepareDesktop), makes the application object and sets it up
// (setUpApplication), its fonts read meanwhile (FontWarmUp). Returns them,
// or a null application having said on standard error why no window can
// show (no display; the window platform not installed, not able to start,
// or without a screen) where the toolkit would abort. `argc` and `argv` are
// main()'s and must outlive the object. Allocates.
StartedToolkit startApplication(int &argc, char **argv);

} // namespace rv
