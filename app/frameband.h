#pragma once

#include <QObject>

class QWidget;

namespace rv {

// The frame of a window without a title bar, as a sizable frame behaves: a
// band 4 pixels wide inside the window's edges shows the resize cursor of
// its edge or corner and, pressed, resizes the window from there; a press on
// any other empty part of the window moves it. Both are left to the window
// system (QWindow::startSystemResize and startSystemMove).
class FrameBand : public QObject
{
public:
    // Watches `window`, and its controls for the pointer coming into one;
    // call once the controls exist. Lives as a child of `window`.
    explicit FrameBand(QWidget &window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void watch(QObject *control);
    void showCursorAt(QPoint at);
    bool startDragAt(QPoint at);

    QWidget &window_;
};

} // namespace rv
