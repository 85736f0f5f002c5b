// The resizing band along a title-less window's edges, and moving by its
// empty parts.
#include "frameband.h"

#include <QChildEvent>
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

} // namespace

FrameBand::FrameBand(QWidget &window) : QObject(&window), window_(window)
{
    window.setMouseTracking(true); // for the cursor over the band
    window.installEventFilter(this);
    for (QObject *control : window.children())
        watch(control);
}

void FrameBand::watch(QObject *control)
{
    if (control->isWidgetType())
        control->installEventFilter(this);
}

bool FrameBand::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != &window_) {
        // Straight from the band into a control: the control shows its own
        // cursor, not the band's, which it would take from the window.
        if (event->type() == QEvent::Enter)
            window_.unsetCursor();
        return false;
    }
    switch (event->type()) {
    case QEvent::ChildAdded:
        watch(static_cast<QChildEvent *>(event)->child());
        return false;
    case QEvent::Leave:
        window_.unsetCursor();
        return false;
    case QEvent::MouseMove: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->buttons() == Qt::NoButton)
            showCursorAt(mouse->position().toPoint());
        return false;
    }
    case QEvent::MouseButtonPress: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        return mouse->button() == Qt::LeftButton && startDragAt(mouse->position().toPoint());
    }
    default:
        return false;
    }
}

void FrameBand::showCursorAt(QPoint at)
{
    const Qt::Edges edges = edgesAt(window_.size(), at);
    const bool horizontal = edges & (Qt::LeftEdge | Qt::RightEdge);
    const bool vertical = edges & (Qt::TopEdge | Qt::BottomEdge);
    if (horizontal && vertical)
        window_.setCursor(edges == (Qt::LeftEdge | Qt::TopEdge) ||
                                  edges == (Qt::RightEdge | Qt::BottomEdge)
                              ? Qt::SizeFDiagCursor
                              : Qt::SizeBDiagCursor);
    else if (horizontal)
        window_.setCursor(Qt::SizeHorCursor);
    else if (vertical)
        window_.setCursor(Qt::SizeVerCursor);
    else
        window_.unsetCursor();
}

bool FrameBand::startDragAt(QPoint at)
{
    QWindow *handle = window_.windowHandle();
    if (!handle)
        return false;
    const Qt::Edges edges = edgesAt(window_.size(), at);
    return edges ? handle->startSystemResize(edges) : handle->startSystemMove();
}

} // namespace rv
