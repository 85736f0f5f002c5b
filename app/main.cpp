// Start-up: checks that a window can show, then makes Form3 and runs its events.

#include "form3.h"
#include "report.h"
#include "toolkitstart.h"

#include "ratingview/platform/desktop.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    // Before the toolkit starts: without a display it would abort, and it
    // reads the session's setup as it starts.
    const rv::DisplaySearch display = rv::prepareDesktop(argc, argv);
    if (!display.found) {
        rv::reportNoDisplay(display.looked);
        return 1;
    }
    // Where the platform is missing or cannot start, the toolkit would abort.
    if (!rv::platformInstalled(display, argv[0]))
        return 1;
    QApplication application(argc, argv);
    if (!rv::platformStarted())
        return 1;
    rv::setUpApplication();
    rv::Form3 form;
    form.show();
    return QApplication::exec();
}
