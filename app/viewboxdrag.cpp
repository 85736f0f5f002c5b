// The viewing box's drag and drop of text.

#include "viewbox.h"
#include "viewboxshared.h"

#include <QDrag>
#include <QMimeData>

namespace rv {

using namespace viewboxparts;

void ViewBox::startDrag()
{
    mousePressed_ = false;
    mightStartDrag_ = false;
    auto *drag = new QDrag(this);
    drag->setMimeData(selectionMimeData());
    dragging_ = true;
    const Qt::DropAction action = drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
    dragging_ = false;
    // A move to another program takes the text away from here; a move
    // within the box was done by the drop.
    if (action == Qt::MoveAction && drag->target() != this && drag->target() != viewport()) {
        edit([this] {
            removeSelection();
            reportCaretAndSelection();
        });
    }
}

void ViewBox::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasText())
        event->acceptProposedAction();
    else
        event->ignore();
}

void ViewBox::dragMoveEvent(QDragMoveEvent *event)
{
    if (!event->mimeData()->hasText()) {
        event->ignore();
        return;
    }
    dropCaret_ = hitTest(event->position());
    viewport()->update();
    event->acceptProposedAction();
}

void ViewBox::dragLeaveEvent(QDragLeaveEvent *)
{
    dropCaret_ = -1;
    viewport()->update();
}

void ViewBox::dropEvent(QDropEvent *event)
{
    edit([this, event] { drop(event); });
}

void ViewBox::drop(QDropEvent *event)
{
    dropCaret_ = -1;
    if (!event->mimeData()->hasText()) {
        event->ignore();
        return;
    }
    Position at = hitTest(event->position());
    batchCaret_ = at; // the undo of a drop puts the caret where it was dropped
    {
        // Taking the selection away and putting it down is one step.
        const ViewBoxBatch batch(batch_);
        if (event->dropAction() == Qt::MoveAction && dragging_ && hasSelection()) {
            const Position from = selectionStart();
            const Position to = from + selectionLength();
            if (at >= to)
                at -= to - from;
            else if (at > from)
                at = from;
            removeSelection();
        }
        setCaret(at);
        insertFromMimeData(event->mimeData());
    }
    endBatch();
    batchCaret_ = -1;
    event->acceptProposedAction();
    ensureCaretVisible();
    reportCaretAndSelection();
}

} // namespace rv
