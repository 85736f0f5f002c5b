// The search box's focus handling: its selection survives the focus leaving.
#include "searchbox.h"

#include <QFocusEvent>

namespace rv {

SearchBox::SearchBox(QWidget *parent) : QLineEdit(parent)
{
    connect(this, &QLineEdit::textChanged, this, [this] { kept_ = false; });
}

void SearchBox::focusInEvent(QFocusEvent *event)
{
    // Put back first, so that the line edit sees the selection it had.
    if (kept_) {
        kept_ = false;
        setSelection(anchor_, caret_ - anchor_);
    }
    // A line edit selects all of its text when tabbed into; the other reasons
    // differ from Tab's in nothing else.
    const Qt::FocusReason reason = event->reason();
    if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
        reason == Qt::ShortcutFocusReason) {
        QFocusEvent plain(QEvent::FocusIn, Qt::OtherFocusReason);
        QLineEdit::focusInEvent(&plain);
    } else {
        QLineEdit::focusInEvent(event);
    }
}

void SearchBox::focusOutEvent(QFocusEvent *event)
{
    // A context menu acts on the selection: it stays shown under the menu.
    if (event->reason() == Qt::PopupFocusReason) {
        QLineEdit::focusOutEvent(event);
        return;
    }
    caret_ = cursorPosition();
    anchor_ = !hasSelectedText()           ? caret_
              : selectionStart() == caret_ ? selectionEnd()
                                           : selectionStart();
    QLineEdit::focusOutEvent(event);
    // Hidden also while another window is active; the line edit would keep
    // showing it then.
    deselect();
    kept_ = true;
}

} // namespace rv
