// The one place the program tells the user of an error: its box and its text.

#pragma once

#include <exception>
#include <functional>
#include <string>
#include <vector>

class QString;
class QWidget;

namespace rv {

// Shows `text` in the program's modal error box (error icon, one OK button,
// titled with the application's display name, wide enough for a window
// manager to show that title whole) over `parent`, and returns when the user
// has closed it.
void showErrorBox(QWidget *parent, const QString &text);

// Has the error box for `text` over `parent` built ahead, once `parent` has
// been drawn and is active and the program is idle, and kept (a hidden
// child of `parent`), so that showErrorBox(parent, text) shows it at once,
// and builds the next one ahead once that one has closed: building a box
// took longer than the search that ends in one. Allocates the box; where
// memory is short it is not kept, and the show builds its own.
void keepErrorBox(QWidget *parent, const QString &text);

// Returns the text the error box shows for `error`: its number and standard
// description and, for a base file, the file and where in it. Allocates.
QString describeError(const std::exception &error);

// Runs `handler`; an error it raises is shown in the error box over `parent`
// and goes no further, so the program carries on. The one place where the
// program catches errors: every event handler of the window runs through it.
void runReported(QWidget *parent, const std::function<void()> &handler);

// Says on standard error that no display was found to show the window on,
// where it was looked for (`looked`, one place an entry) and how to name one.
// For before the window toolkit starts: needs no application object.
void reportNoDisplay(const std::vector<std::string> &looked);

// Says on standard error that none of the window platforms `platforms` (in
// the order they would be tried, named by `namedBy`: "-platform",
// "QT_QPA_PLATFORM", or empty for the toolkit's own choice) is installed,
// which are (`installed`) and where they were looked for (`folders`). Needs no
// application object.
void reportPlatformNotInstalled(const std::vector<std::string> &platforms,
                                const std::string &namedBy,
                                const std::vector<std::string> &installed,
                                const std::vector<std::string> &folders);

// Says on standard error that the window platform could not start, and why
// (`reason`, the toolkit's own words), and which are installed. Needs no
// application object, and allocates only for its text.
void reportPlatformFailed(const std::vector<std::string> &platforms, const std::string &namedBy,
                          const std::string &reason, const std::vector<std::string> &installed);

} // namespace rv
