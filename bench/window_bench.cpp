// Times the window on Qt's offscreen platform, for scripts/bench. Each line of
// output is "measure<TAB>milliseconds or kilobytes".
//
//   window_bench open DRIVE_C [REPEAT]  open, the setPlainText floor, decode
//                                       alone, find a few lines on, find
//                                       nothing
//   window_bench edit DRIVE_C [REPEAT]  a keystroke in the middle line of the
//                                       list, key to painted; select all and
//                                       Delete; then undo
//   window_bench memory DRIVE_C         peak resident memory after one open,
//                                       and the list's length in UTF-16 units
//   window_bench start                  starts as the program does, shows the
//                                       window, ends once it is drawn
//
// It runs on whatever platform Qt is given: offscreen, or a real X server
// under a window manager, where the window is activated first as a user's
// click would.
#include "peak_memory.h"

#include "basewriter.h"
#include "form3.h"
#include "toolkitstart.h"
#include "viewbox.h"

#include "ratingview/base/reader.h"
#include "ratingview/config.h"
#include "ratingview/facts.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFont>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

// Lets the window finish what the last step started (layout, the paint of
// what is in view), so that a time taken after it includes all of it.
void settle(QWidget &window)
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    window.repaint();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void report(const char *measure, double value)
{
    std::printf("%s\t%.3f\n", measure, value);
    std::fflush(stdout);
}

double elapsedMs(const QElapsedTimer &timer)
{
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

// Shows the window and, on a window system with a window manager, waits until
// it is the active window, so that focus and repaint behave as for a user.
void showActive(QWidget &window)
{
    window.show();
    window.activateWindow();
    QElapsedTimer waited;
    waited.start();
    while (!window.isActiveWindow() && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    settle(window);
}

// A key pressed and released on `target`, as the keyboard delivers it.
void key(QWidget *target, int code, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
         const QString &text = QString())
{
    QKeyEvent press(QEvent::KeyPress, code, modifiers, text);
    QCoreApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, code, modifiers, text);
    QCoreApplication::sendEvent(target, &release);
}

// A press of "Open base" until the list is shown and the window answers again.
double timeOpen(std::unique_ptr<rv::Form3> &form)
{
    form = std::make_unique<rv::Form3>();
    showActive(*form);
    QElapsedTimer timer;
    timer.start();
    form->p->click();
    settle(*form);
    return elapsedMs(timer);
}

// The same text put into a plain QPlainTextEdit of the viewing box's size and
// font, in a window of Form3's size: what the text box costs by itself.
double timeFloor(const QString &text, const QFont &font)
{
    QWidget window;
    const rv::facts::PixelRect area = rv::facts::pixels(rv::facts::window);
    window.resize(area.width, area.height);
    auto *edit = new QPlainTextEdit(&window);
    edit->setFont(font);
    const rv::facts::PixelRect box = rv::facts::pixels(rv::facts::all);
    edit->setGeometry(box.left, box.top, box.width, box.height);
    showActive(window);
    QElapsedTimer timer;
    timer.start();
    edit->setPlainText(text);
    settle(window);
    return elapsedMs(timer);
}

// A press of "Searsh" after the search box was set to `needle`.
double timeSearch(rv::Form3 &form, const QString &needle)
{
    form.ts->setText(QString());
    form.ts->setText(needle); // the search starts from the beginning
    bool boxShown = false;
    QElapsedTimer timer;
    // Runs inside the " Not found" box, if one is shown, as soon as it is.
    QTimer::singleShot(0, &form, [&] {
        if (auto *box = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            boxShown = true;
            box->reject();
        }
    });
    timer.start();
    form.p2->click();
    const double ms = elapsedMs(timer);
    settle(form);
    return ms;
}

int open(const char *driveC, int repeat)
{
    rv::fixture::ScopedDriveC driveCSetting;
    driveCSetting.set(driveC);
    std::vector<double> opens, floors, decodes, finds, nothings;
    std::unique_ptr<rv::Form3> form = std::make_unique<rv::Form3>();
    const QFont font = form->all->font();
    for (int i = 0; i < repeat; ++i) {
        {
            QElapsedTimer timer;
            timer.start();
            const std::u16string list = rv::readBase(rv::builtInKey);
            decodes.push_back(elapsedMs(timer));
            floors.push_back(timeFloor(QString::fromStdU16String(list), font));
        }
        form.reset();
        opens.push_back(timeOpen(form));
    }
    // The ID on the list's fifth line: its first occurrence is four lines on.
    const QString text = form->allText();
    qsizetype line = 0;
    for (int i = 0; i < 4; ++i)
        line = text.indexOf(u'\n', line) + 1;
    const QString id = text.mid(line + 8, 9);
    for (int i = 0; i < std::max(repeat, 5) * 4; ++i)
        finds.push_back(timeSearch(*form, id));
    for (int i = 0; i < std::max(repeat, 3); ++i)
        nothings.push_back(timeSearch(*form, QStringLiteral("Zzyzx")));
    report("open", median(opens));
    report("floor", median(floors));
    report("decode", median(decodes));
    report("find", median(finds));
    report("notfound", median(nothings));
    return 0;
}

// The list's line `number` (1-based, past the first): its number at the
// start of a line, right-aligned in seven places (a line of a million or
// more has no space before it), which no other column of a made-up list
// can give.
QString lineNumber(std::size_t number)
{
    return QStringLiteral("\n%1 ").arg(number, 7);
}

// Times the box as a user edits a full list: a keystroke in its middle line,
// then select all and Delete, then undo, each until painted.
int edit(const char *driveC, int repeat)
{
    rv::fixture::ScopedDriveC driveCSetting;
    driveCSetting.set(driveC);
    std::vector<double> keys, deletes, undos;
    for (int i = 0; i < repeat; ++i) {
        std::unique_ptr<rv::Form3> form;
        timeOpen(form);
        const auto lines = form->all->store().lineCount() - 1;
        form->ts->setText(lineNumber(static_cast<std::size_t>(lines / 2)));
        form->p2->click(); // the middle line is now in view, its number selected
        form->all->setFocus();
        settle(*form);
        key(form->all, Qt::Key_Home);
        settle(*form);
        for (int typed = 0; typed < 11; ++typed) {
            QElapsedTimer timer;
            timer.start();
            key(form->all, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
            settle(*form);
            keys.push_back(elapsedMs(timer));
        }
        QElapsedTimer timer;
        timer.start();
        key(form->all, Qt::Key_A, Qt::ControlModifier);
        key(form->all, Qt::Key_Delete);
        settle(*form);
        deletes.push_back(elapsedMs(timer));
        timer.start();
        key(form->all, Qt::Key_Z, Qt::ControlModifier);
        settle(*form);
        undos.push_back(elapsedMs(timer));
    }
    report("key", median(keys));
    report("delete_all", median(deletes));
    report("undo", median(undos));
    return 0;
}

int memory(const char *driveC)
{
    rv::fixture::ScopedDriveC driveCSetting;
    driveCSetting.set(driveC);
    rv::Form3 form;
    showActive(form);
    form.p->click();
    settle(form);
    report("peak_kb", static_cast<double>(peakKilobytes()));
    report("units", static_cast<double>(form.all->store().size())); // no copy of the list
    return 0;
}

// The program's own start, to the window drawn.
int start(int &argc, char **argv)
{
    const rv::StartedToolkit toolkit = rv::startApplication(argc, argv);
    if (!toolkit.application)
        return 1;
    rv::Form3 form(nullptr, rv::Form3::Showing::whileBuilt);
    // Ends once the window has been drawn and the drawing handed on.
    QTimer::singleShot(0, &form, [&] {
        form.repaint();
        QCoreApplication::quit();
    });
    return QApplication::exec();
}

} // namespace

int main(int argc, char **argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "start")
        return start(argc, argv);
    QApplication application(argc, argv);
    rv::setUpApplication();
    if (mode == "open" && argc >= 3)
        return open(argv[2], argc > 3 ? std::max(1, std::atoi(argv[3])) : 3);
    if (mode == "edit" && argc >= 3)
        return edit(argv[2], argc > 3 ? std::max(1, std::atoi(argv[3])) : 3);
    if (mode == "memory" && argc == 3)
        return memory(argv[2]);
    std::fprintf(stderr, "usage: window_bench open DRIVE_C [REPEAT] | edit DRIVE_C [REPEAT] | "
                         "memory DRIVE_C | start\n");
    return 2;
}
