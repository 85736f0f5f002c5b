// Start-up: starts the toolkit where a window can show, then makes Form3 and
// runs its events.

#include "form3.h"
#include "toolkitstart.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    const std::unique_ptr<QApplication> application = rv::startApplication(argc, argv);
    if (!application)
        return 1;
    // Shown as it is built: the window manager frames the window meanwhile.
    rv::Form3 form(nullptr, rv::Form3::Showing::whileBuilt);
    return QApplication::exec();
}
