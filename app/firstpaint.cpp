// Running start-up work once the window has first been drawn (and activated).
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
    FirstPaint(QWidget &window, std::function<void()> work, bool whileActive)
        : QObject(&window), window_(window), work_(std::move(work)), whileActive_(whileActive)
    {
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != &window_)
            return false;
        if (event->type() == QEvent::Paint && !painted_) {
            painted_ = true;
            if (!whileActive_ || window_.isActiveWindow())
                runSoon();
        } else if (event->type() == QEvent::WindowActivate && painted_) {
            runSoon(); // the filter goes with it: this comes once
        }
        return false;
    }

private:
    // The window's paint and its activation come first of its controls': the
    // zero timer runs once the whole window has been handed on.
    void runSoon()
    {
        window_.removeEventFilter(this);
        QTimer::singleShot(0, this, [this] {
            work_();
            deleteLater();
        });
    }

    QWidget &window_;
    std::function<void()> work_;
    bool whileActive_;
    bool painted_ = false;
};

} // namespace

void afterFirstPaint(QWidget &window, std::function<void()> work)
{
    new FirstPaint(window, std::move(work), false);
}

void afterFirstPaintWhileActive(QWidget &window, std::function<void()> work)
{
    new FirstPaint(window, std::move(work), true);
}

} // namespace rv
