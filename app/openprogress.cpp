// The progress of an open: its dialog, and the window's controls kept
// disabled while the base is read.

#include "openprogress.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

#include <algorithm>

namespace rv {

void StayingProgressDialog::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Cancel))
        event->accept();
    else
        QProgressDialog::keyPressEvent(event);
}

void StayingProgressDialog::closeEvent(QCloseEvent *event)
{
    event->ignore();
}

DisabledControls::DisabledControls(QWidget *window, const std::vector<QWidget *> &controls)
    : focus_(window->focusWidget())
{
    for (QWidget *control : controls)
        if (control != focus_)
            disable(control);
    for (QWidget *control : controls)
        if (control == focus_)
            disable(control);
}

DisabledControls::~DisabledControls()
{
    for (auto it = states_.rbegin(); it != states_.rend(); ++it)
        if (it->first)
            it->first->setEnabled(it->second);
    if (focus_ && focus_->isEnabled())
        focus_->setFocus(Qt::OtherFocusReason);
}

void DisabledControls::disable(QWidget *control)
{
    states_.emplace_back(control, control->isEnabled());
    control->setEnabled(false);
}

OpenProgress::OpenProgress(QWidget *window, std::vector<QWidget *> controls)
    : window_(window), controls_(std::move(controls))
{
    clock_.start();
}

void OpenProgress::read(std::uint64_t done, std::uint64_t total)
{
    const std::uint64_t whole = std::max<std::uint64_t>(total, 1);
    show(static_cast<int>(readShare * std::min(done, whole) / whole));
}

void OpenProgress::show(int value)
{
    if (!dialog_) {
        if (clock_.elapsed() < 100)
            return;
        // Before the dialog takes any event.
        disabled_.emplace(window_, controls_);
        dialog_.emplace(QStringLiteral("Opening the base..."), QString(), 0, steps, window_);
        dialog_->setCancelButton(nullptr);
        dialog_->setWindowModality(Qt::WindowModal);
        dialog_->setMinimumDuration(400);
        dialog_->setAutoReset(false);
        dialog_->setAutoClose(false);
        // Sized for its label and bar alone: sized with the cancel button
        // it was made with, it showed a cut-off strip below the bar.
        dialog_->setFixedSize(dialog_->sizeHint());
        dialog_->setValue(0); // the dialog's own clock starts here
    }
    // Once shown, the dialog takes the events that came meanwhile here:
    // it paints, and it turns away input to the window. Some twenty
    // times a second is smooth to the eye and responsive; painting at
    // every read buffer of a large base cost more than reading it.
    const qint64 now = clock_.elapsed();
    if (value < static_cast<int>(readShare) && now - shown_ < 50)
        return;
    shown_ = now;
    value = std::max(value, 1);
    if (value != dialog_->value()) {
        dialog_->setValue(value);
        return;
    }
    // At a value it already holds the dialog neither shows nor takes the
    // events, and a file that grows while it is read stays at the last
    // step for as long as it grows: the window would stop answering
    // until the open ended.
    if (!dialog_->isVisible() && now >= 500)
        dialog_->show();
    if (dialog_->isVisible())
        QCoreApplication::processEvents();
}

} // namespace rv
