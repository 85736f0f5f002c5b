// The progress of an open: its dialog, and the window's controls kept
// disabled while the base is read.

#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QProgressDialog>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

class QWidget;

namespace rv {

// A progress dialog that stays while the open runs: the open cannot stop
// half-way. Esc and the window manager's close are ignored.
class StayingProgressDialog : public QProgressDialog
{
public:
    using QProgressDialog::QProgressDialog;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
};

// Keeps controls disabled for as long as it lives and then gives each back
// the state it had, the focus included. The modal dialog of an open turns
// away the mouse and the keyboard, but not an assistive tool: a disabled
// button takes no press from one, and the viewing box no edit. The focused
// control is disabled last, so that the focus does not wander through the
// others on its way out.
class DisabledControls
{
public:
    // Disables `controls` of `window`. Allocates the states it keeps.
    DisabledControls(QWidget *window, const std::vector<QWidget *> &controls);
    ~DisabledControls();
    DisabledControls(const DisabledControls &) = delete;
    DisabledControls &operator=(const DisabledControls &) = delete;

private:
    void disable(QWidget *control);

    QPointer<QWidget> focus_;
    std::vector<std::pair<QPointer<QWidget>, bool>> states_;
};

// The progress of an open, shown only once the open has taken half a second:
// the share of the base files read and decoded. Modal to the window, with no
// cancel button, since the list is shown whole or not at all; it stays up
// while the box takes the list. The dialog is made only once the open has
// taken a tenth of a second, so a short open costs nothing for it; from then
// on, until reading ends, the window's controls are disabled.
class OpenProgress
{
public:
    // Starts the open's clock; `controls` are those of `window` to disable
    // while the base is read.
    OpenProgress(QWidget *window, std::vector<QWidget *> controls);

    // Tells how far the reading has come (`done` of `total` bytes); may
    // make and show the dialog, and let it take the events. Allocates the
    // dialog once.
    void read(std::uint64_t done, std::uint64_t total);

    // Gives the controls back; the dialog stays while the box takes the list.
    void readingDone() { disabled_.reset(); }

private:
    // In thousandths, so that a read buffer of even a large base moves the
    // bar. Reading fills all but the last hundredth; the box takes the list
    // in that.
    static constexpr int steps = 1000;
    static constexpr std::uint64_t readShare = steps - 10;

    void show(int value);

    QWidget *window_;
    std::vector<QWidget *> controls_;
    QElapsedTimer clock_;
    std::optional<DisabledControls> disabled_;
    qint64 shown_ = -1000; // when the dialog last took a value
    std::optional<StayingProgressDialog> dialog_;
};

} // namespace rv
