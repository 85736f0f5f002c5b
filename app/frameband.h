// The window's 4-px frame band: a press there resizes, elsewhere empty it moves.

#pragma once

#include <QObject>

class QMouseEvent;
class QWidget;

namespace rv {

// The frame of a window without a title bar, as a sizable frame behaves: a
// band 4 pixels wide inside the window's edges, over its controls too, shows
// the resize cursor of its edge or corner and, pressed, resizes the window
// from there, and the controls under it see neither the pointer nor the
// press; a press on any other empty part of the window moves it. Both are
// left to the window system (QWindow::startSystemResize and startSystemMove).
class FrameBand : public QObject
{
public:
    // Watches `window`'s mouse input before its controls get it. Lives as a
    // child of `window`.
    explicit FrameBand(QWidget &window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool bandTakes(const QMouseEvent &mouse);
    void showCursor(Qt::Edges edges, QPoint at);

    QWidget &window_;
    bool showing_ = false; // the band's cursor, in place of the controls'
    bool pressed_ = false; // a press in the band, whose drag is the frame's
};

} // namespace rv
