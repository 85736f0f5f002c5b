// Start-up: starts the toolkit where a window can show, then makes Form3 and
// runs its events.

#include "form3.h"
#include "toolkitstart.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    const rv::StartedToolkit toolkit = rv::startApplication(argc, argv);
    if (!toolkit.application)
        return 1;
    // Shown as it is built: the window manager frames the window meanwhile.
    rv::Form3 form(nullptr, rv::Form3::Showing::whileBuilt);
    return QApplication::exec();
}
