#pragma once

// Closes the window's modal message boxes as they open and keeps what each
// showed, for Qt Tests of the window.

#include <QAbstractButton>
#include <QApplication>
#include <QList>
#include <QMessageBox>
#include <QString>
#include <QTimer>

namespace rv::fixture {

// What a modal message box showed before the watcher closed it.
struct SeenBox
{
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int buttons = 0;
};

// Closes every modal message box that opens while it lives, pressing its OK
// button, and keeps what each one showed. Polls from the box's own event loop,
// so a test never blocks on a box.
class BoxWatcher
{
public:
    BoxWatcher()
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            seen.append({box->windowTitle(), box->text(), box->icon(),
                         static_cast<int>(box->buttons().size())});
            box->button(QMessageBox::Ok)->click();
        });
        timer_.start(5);
    }

    QList<SeenBox> seen;

private:
    QTimer timer_;
};

} // namespace rv::fixture
