// The resizing band along a title-less window's edges, and moving by its
// empty parts.
#include "frameband.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

namespace rv {

namespace {

// As wide as the ordinary sizable frame.
constexpr int band = 4;

Qt::Edges edgesAt(QSize size, QPoint at)
{
    Qt::Edges edges;
    if (at.x() < band)
        edges |= Qt::LeftEdge;
    else if (at.x() >= size.width() - band)
        edges |= Qt::RightEdge;
    if (at.y() < band)
        edges |= Qt::TopEdge;
    else if (at.y() >= size.height() - band)
        edges |= Qt::BottomEdge;
    return edges;
}

Qt::CursorShape cursorFor(Qt::Edges edges)
{
    const bool horizontal = edges & (Qt::LeftEdge | Qt::RightEdge);
    const bool vertical = edges & (Qt::TopEdge | Qt::BottomEdge);
    if (horizontal && vertical)
        return edges == (Qt::LeftEdge | Qt::TopEdge) || edges == (Qt::RightEdge | Qt::BottomEdge)
                   ? Qt::SizeFDiagCursor
                   : Qt::SizeBDiagCursor;
    return horizontal ? Qt::SizeHorCursor : Qt::SizeVerCursor;
}

} // namespace

FrameBand::FrameBand(QWidget &window) : QObject(&window), window_(window)
{
    window.installEventFilter(this);
}

bool FrameBand::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != &window_) { // the window's QWindow, which has the input first
        switch (event->type()) {
        case QEvent::MouseMove:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseButtonRelease:
            return bandTakes(*static_cast<QMouseEvent *>(event));
        case QEvent::Enter: {
            // Straight into the band: the control there is not entered.
            const QPoint at = static_cast<QEnterEvent *>(event)->position().toPoint();
            const Qt::Edges edges = edgesAt(window_.size(), at);
            showCursor(edges, at);
            return bool(edges);
        }
        case QEvent::Leave:
            showCursor({}, {});
            return false;
        default:
            return false;
        }
    }
    switch (event->type()) {
    case QEvent::Show:
        // Each time, as the native window may have been made anew. Its
        // input is in the window's coordinates, before any control has it.
        if (QWindow *handle = window_.windowHandle())
            handle->installEventFilter(this);
        return false;
    case QEvent::MouseButtonPress: {
        // What no control took, on an empty part of the window.
        const auto *mouse = static_cast<QMouseEvent *>(event);
        QWindow *handle = window_.windowHandle();
        return mouse->button() == Qt::LeftButton && handle && handle->startSystemMove();
    }
    default:
        return false;
    }
}

bool FrameBand::bandTakes(const QMouseEvent &mouse)
{
    if (QApplication::activePopupWidget())
        return false; // a press anywhere closes the menu first
    const QPoint at = mouse.position().toPoint();
    const Qt::Edges edges = edgesAt(window_.size(), at);
    switch (mouse.type()) {
    case QEvent::MouseMove:
        if (mouse.buttons() != Qt::NoButton)
            return pressed_; // a control's own drag may run into the band
        pressed_ = false;
        showCursor(edges, at);
        return bool(edges);
    case QEvent::MouseButtonPress:
        if (!edges)
            return false;
        pressed_ = true;
        if (mouse.button() == Qt::LeftButton)
            window_.windowHandle()->startSystemResize(edges);
        return true;
    case QEvent::MouseButtonRelease: {
        const bool ours = pressed_;
        pressed_ = false;
        return ours;
    }
    default: // the double click that follows a press
        return pressed_;
    }
}

void FrameBand::showCursor(Qt::Edges edges, QPoint at)
{
    QWindow *handle = window_.windowHandle();
    if (edges) {
        handle->setCursor(cursorFor(edges));
        showing_ = true;
    } else if (showing_) {
        // Back to what the window shows there: the control's own or its.
        const QWidget *under = window_.childAt(at);
        handle->setCursor(under ? under->cursor() : window_.cursor());
        showing_ = false;
    }
}

} // namespace rv
