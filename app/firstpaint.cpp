// Running start-up work once the window has first been drawn.
#include "firstpaint.h"

#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>

#include <utility>

namespace rv {

namespace {

// Owned by the window: goes with it, work undone.
class FirstPaint : public QObject
{
public:
    FirstPaint(QWidget &window, std::function<void()> work)
        : QObject(&window), window_(window), work_(std::move(work))
    {
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == &window_ && event->type() == QEvent::Paint) {
            window_.removeEventFilter(this);
            // The window's paint comes first of its controls'; the zero
            // timer runs once the whole window has been handed on.
            QTimer::singleShot(0, this, [this] {
                work_();
                deleteLater();
            });
        }
        return false;
    }

private:
    QWidget &window_;
    std::function<void()> work_;
};

} // namespace

void afterFirstPaint(QWidget &window, std::function<void()> work)
{
    new FirstPaint(window, std::move(work));
}

} // namespace rv
