// The viewing box's editing: changes to the store, undo and redo, and how the view follows.

#include "memoryroom.h"
#include "qstringunits.h"
#include "viewbox.h"
#include "viewboxshared.h"

#include <QAccessible>

#include <algorithm>
#include <tuple>

namespace rv {

using namespace viewboxparts;

// Editing.

void ViewBox::edit(const std::function<void()> &action)
{
    // What an action moves before it edits, put back when the text is.
    const auto moved = [this] {
        return std::tie(caret_, anchor_, top_, wordStart_, wordEnd_, blockStart_, blockEnd_,
                        desiredX_);
    };
    const std::uint64_t revision = store_.revision();
    const std::tuple<Position, Position, Position, Position, Position, Position, Position, qreal>
        kept = moved();
    const auto attempt = [&] {
        try {
            action();
        } catch (...) {
            // Edits of the action made so far are taken back; the text is
            // then as it was, so no textChanged() is due.
            if (batchOpen_) {
                batchOpen_ = false;
                if (const auto span = store_.cancelStep()) {
                    const ViewBoxBatch quiet(batch_);
                    followChange(*span);
                }
            }
            changePending_ = false;
            batchCaret_ = -1;
            if (store_.revision() == revision)
                moved() = kept;
            viewport()->update();
            throw;
        }
    };
    if (reporter_)
        reporter_(attempt);
    else
        attempt();
}

void ViewBox::replaceRange(Position from, Position to, std::u16string_view with, bool merge)
{
    if (batch_ > 0 && !batchOpen_) {
        store_.beginStep(batchCaret_);
        batchOpen_ = true;
    }
    // The store fails cleanly when memory runs out, and leaves the box as it
    // was; the toolkit's work on the change could not, so room for it is
    // held while the store edits.
    TextStore::Change made;
    {
        const MemoryRoom room;
        made = store_.replace(from, to, with, merge && batch_ == 0);
    }
    followChange(made);
}

void ViewBox::followChange(const TextStore::Change &change, bool assigned)
{
    // An edit that changes nothing is no change; an assignment always is.
    if (!assigned && change.removed == 0 && change.inserted == 0)
        return;
    forgetLayouts();
    windows_.edited(change);
    // Kept positions follow the text as a text cursor does: into the start of
    // a removed range, past what is inserted where they stand.
    const auto follow = [&change](Position &position) {
        if (position < change.at)
            return;
        if (position > change.at)
            position =
                position < change.at + change.removed ? change.at : position - change.removed;
        position += change.inserted;
    };
    if (top_ > change.at)
        top_ = top_ >= change.at + change.removed ? top_ - change.removed + change.inserted
                                                  : change.at;
    top_ = std::clamp<Position>(top_, 0, store_.size());
    if (assigned) {
        wordStart_ = wordEnd_ = blockStart_ = blockEnd_ = -1;
    } else {
        for (Position *kept : {&wordStart_, &wordEnd_, &blockStart_, &blockEnd_})
            if (*kept >= 0)
                follow(*kept);
    }
    pageYValid_ = false;
    if (QAccessible::isActive()) {
        const auto at = static_cast<int>(change.at);
        const QString inserted =
            text(change.at, change.at + std::min(change.inserted, reportedUnits));
        // The removed text is gone from the store; tools take its length.
        const QString removed(static_cast<qsizetype>(std::min(change.removed, reportedUnits)),
                              QLatin1Char(' '));
        if (change.removed == 0) {
            QAccessibleTextInsertEvent event(this, at, inserted);
            QAccessible::updateAccessibility(&event);
        } else if (change.inserted == 0) {
            QAccessibleTextRemoveEvent event(this, at, removed);
            QAccessible::updateAccessibility(&event);
        } else {
            QAccessibleTextUpdateEvent event(this, at, removed, inserted);
            QAccessible::updateAccessibility(&event);
        }
    }
    if (batch_ > 0)
        changePending_ = true;
    else
        emit textChanged();
    viewport()->update();
}

void ViewBox::endBatch()
{
    if (batchOpen_) {
        store_.endStep();
        batchOpen_ = false;
    }
    if (changePending_) {
        changePending_ = false;
        emit textChanged();
    }
}

void ViewBox::removeSelection()
{
    if (!hasSelection())
        return;
    const Position from = selectionStart();
    replaceRange(from, from + selectionLength(), {}, false);
    setCaret(from);
    // A removed selection starts a new undo step for whatever follows.
    if (batch_ == 0)
        store_.breakMerge();
}

void ViewBox::insertText(const QString &typed, bool merge)
{
    const QString text = withLineBreaks(typed);
    const Position from = selectionStart();
    const Position to = from + selectionLength();
    const bool over = hasSelection();
    const Position before = store_.size();
    replaceRange(from, to, units(text), merge && !over);
    // The store folds CR LF and lone CR, so what it took is read off its size.
    setCaret(from + (store_.size() - before) + (to - from));
}

void ViewBox::replaceText(Position from, Position to, const QString &with)
{
    edit([&] {
        commitPreedit();
        from = std::clamp<Position>(from, 0, store_.size());
        to = std::clamp<Position>(to, from, store_.size());
        if (from == to && with.isEmpty())
            return; // an edit of nothing leaves the caret where it is
        anchor_ = from;
        caret_ = to;
        {
            const ViewBoxBatch batch(batch_);
            removeSelection();
            if (!with.isEmpty())
                insertText(with, false);
        }
        endBatch();
        ensureCaretVisible();
        reportCaretAndSelection();
    });
}

void ViewBox::undo()
{
    restoreStep(&TextStore::undo);
}

void ViewBox::redo()
{
    restoreStep(&TextStore::redo);
}

void ViewBox::restoreStep(std::optional<TextStore::Restored> (TextStore::*step)())
{
    edit([this, step] {
        commitPreedit();
        std::optional<TextStore::Restored> restored;
        {
            const MemoryRoom room; // see replaceRange()
            restored = (store_.*step)();
        }
        if (restored) {
            followChange(restored->change);
            caret_ = std::clamp<Position>(restored->caret, 0, store_.size());
            anchor_ = std::clamp<Position>(restored->anchor, 0, store_.size());
            desiredX_ = -1;
        }
        ensureCaretVisible();
        reportCaretAndSelection();
    });
}

void ViewBox::selectAll()
{
    const Position before = selectionLength();
    anchor_ = 0;
    caret_ = store_.size();
    desiredX_ = -1;
    reportCaretAndSelection(before != selectionLength());
}

void ViewBox::deleteSelection()
{
    edit([this] {
        removeSelection();
        reportCaretAndSelection();
    });
}

} // namespace rv
