// The viewing box's input method: preedit text, commits and the method's queries.

#include "qstringunits.h"
#include "viewbox.h"
#include "viewboxshared.h"

#include <QGuiApplication>
#include <QInputMethodEvent>

#include <algorithm>

namespace rv {

using namespace viewboxparts;

// Handles one input method event in a fixed order: the commit or replacement goes into the store,
// then Selection attributes move the caret, then the composed text and its formats are taken over.
// Composed text stays in preedit_, outside the store; windowLayout lays it out at the caret.
void ViewBox::inputMethod(QInputMethodEvent *event)
{
    const std::uint64_t revisionBefore = store_.revision();
    // False for an event that only moves the cursor or the selection; such an event leaves the
    // selected text and preedit_ as they are.
    const bool gettingInput = !event->commitString().isEmpty() ||
                              event->preeditString() != preedit_ || event->replacementLength() > 0;
    {
        const ViewBoxBatch batch(batch_);
        if (gettingInput)
            removeSelection();
        if (!event->commitString().isEmpty() || event->replacementLength() > 0) {
            // The replacement is counted from the caret, so the selection has to be gone before
            // this. With the caret at 10, a start of -3 and a length of 3 give the range 7 to 10.
            const Position from =
                std::clamp<Position>(caret_ + event->replacementStart(), 0, store_.size());
            const Position to =
                std::clamp<Position>(from + event->replacementLength(), from, store_.size());
            anchor_ = from;
            caret_ = to;
            if (from == to)
                insertText(event->commitString(), false);
            else {
                const QString text = withLineBreaks(event->commitString());
                const Position before = store_.size();
                replaceRange(from, to, units(text), false);
                // The change in the store's size moves the caret to the end of the new text. If 5
                // units replace 7 to 10, the store grows by 2 and the caret lands at 12; an empty
                // commit shrinks it by 3 and gives 7.
                setCaret(to + store_.size() - before);
            }
        }
    }
    endBatch();
    for (const QInputMethodEvent::Attribute &attribute : event->attributes())
        if (attribute.type == QInputMethodEvent::Selection) {
            // In the surrounding text the input method was given: the
            // caret's window of its line (see inputMethodQuery).
            const Position start = windowOf(store_.lineOf(caret_), caret_).start + attribute.start;
            // A line starting at 200 with start 5 and length 3 gives anchor 205 and caret 208. A
            // negative length puts the caret before the anchor.
            anchor_ = std::clamp<Position>(start, 0, store_.size());
            caret_ = std::clamp<Position>(start + attribute.length, 0, store_.size());
        }
    if (gettingInput)
        preedit_ = event->preeditString();
    // Without a Cursor attribute the caret shows at the end of the composed text. A Cursor
    // attribute of length 0 hides it.
    preeditCursor_ = static_cast<int>(preedit_.size());
    preeditHidesCaret_ = false;
    preeditFormats_.clear();
    for (const QInputMethodEvent::Attribute &attribute : event->attributes()) {
        if (attribute.type == QInputMethodEvent::Cursor) {
            preeditCursor_ = attribute.start;
            preeditHidesCaret_ = attribute.length == 0;
        } else if (attribute.type == QInputMethodEvent::TextFormat) {
            const QTextCharFormat format =
                qvariant_cast<QTextFormat>(attribute.value).toCharFormat();
            // Starts are kept relative to the composed text; windowLayout adds the caret's offset
            // when it builds the layout.
            if (format.isValid())
                preeditFormats_.append({attribute.start, attribute.length, format});
        }
    }
    std::sort(preeditFormats_.begin(), preeditFormats_.end(),
              [](const auto &a, const auto &b) { return a.start < b.start; });
    // A change of the text being composed is a change of what the box
    // shows, reported as a plain text box reports it.
    if (gettingInput && store_.revision() == revisionBefore)
        emit textChanged();
    // Cached layouts still contain the old composed text, so they go before the caret's place is
    // worked out below.
    forgetLayouts();
    desiredX_ = -1;
    event->accept();
    ensureCaretVisible();
    reportCaretAndSelection();
}

QVariant ViewBox::inputMethodQuery(Qt::InputMethodQuery query) const
{
    // Input methods see the caret's window of its line, as they see a
    // paragraph of a text document.
    const auto caretWindow = [this] { return windowOf(store_.lineOf(caret_), caret_); };
    const QPoint origin = viewport()->pos();
    switch (query) {
    case Qt::ImEnabled:
        return isEnabled();
    case Qt::ImReadOnly:
        return false;
    case Qt::ImCursorRectangle:
        return QRectF(caretRect().translated(origin));
    case Qt::ImAnchorRectangle:
        return QRectF(positionRect(anchor_).translated(origin));
    case Qt::ImFont:
        return font();
    case Qt::ImCursorPosition: {
        const auto [from, to] = caretWindow();
        // Cursor, anchor and surrounding text share one window, so the offsets index into that
        // text: with a window from 200 and the caret at 212, this is 12.
        return static_cast<int>(caret_ - from);
    }
    case Qt::ImAnchorPosition: {
        const auto [from, to] = caretWindow();
        return static_cast<int>(anchor_ - from);
    }
    case Qt::ImSurroundingText: {
        const auto [from, to] = caretWindow();
        return text(from, to);
    }
    case Qt::ImCurrentSelection: {
        // Line breaks as a text cursor gives a selection: paragraph separators.
        QString selected =
            text(selectionStart(), selectionStart() + std::min(selectionLength(), reportedUnits));
        selected.replace(QLatin1Char('\n'), QChar::ParagraphSeparator);
        return selected;
    }
    case Qt::ImMaximumTextLength:
        return QVariant();
    case Qt::ImAbsolutePosition:
        return static_cast<qlonglong>(caret_);
    case Qt::ImTextBeforeCursor: {
        // At most 1024 units, and never past the line's start: a caret at 3000 gives 1976 in a
        // line starting at 100, but 2900 in one starting there.
        const Position from = std::max<Position>(lineStartOf(caret_), caret_ - 1024);
        return text(from, caret_);
    }
    case Qt::ImTextAfterCursor: {
        const Position to = std::min<Position>(lineEndOf(caret_), caret_ + 1024);
        return text(caret_, to);
    }
    default:
        return QAbstractScrollArea::inputMethodQuery(query);
    }
}

// Called before a key or click moves the caret, because the composed text is laid out where the
// caret is.
void ViewBox::commitPreedit()
{
    if (preedit_.isEmpty())
        return;
    QGuiApplication::inputMethod()->commit();
    // The commit can come back through inputMethod() during the call and empty preedit_. What is
    // still left is dropped without entering the store.
    if (preedit_.isEmpty())
        return;
    preedit_.clear();
    preeditCursor_ = 0;
    preeditFormats_.clear();
    forgetLayouts();
    viewport()->update();
}

} // namespace rv
