// The viewing box's keys: which it keeps from shortcuts, which are text, what each does.

#include "viewbox.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>

#include <limits>

namespace rv {

namespace {

// The keys a text box keeps from the window's shortcuts.
bool isCommonTextEditShortcut(const QKeyEvent *key)
{
    // Keys with none of these modifiers, or exactly one, are decided here and never reach the list
    // of standard keys below.
    if (key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::ShiftModifier ||
        key->modifiers() == Qt::KeypadModifier) {
        // Qt numbers its keys without a character from Key_Escape up, so everything below is a
        // character key: A and Shift+A are both kept.
        if (key->key() < Qt::Key_Escape)
            return true;
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Delete:
        case Qt::Key_Home:
        case Qt::Key_End:
        case Qt::Key_Backspace:
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Tab:
            return true;
        // Escape, the function keys and plain Page Up and Page Down end here and stay open to the
        // window's shortcuts.
        default:
            return false;
        }
    }
    // Reached with other modifiers, such as Ctrl+C. The platform's own bindings decide, so a
    // combination that means nothing here goes on to the window.
    for (const QKeySequence::StandardKey standard :
         {QKeySequence::Copy, QKeySequence::Paste, QKeySequence::Cut, QKeySequence::Redo,
          QKeySequence::Undo, QKeySequence::MoveToNextWord, QKeySequence::MoveToPreviousWord,
          QKeySequence::MoveToStartOfDocument, QKeySequence::MoveToEndOfDocument,
          QKeySequence::SelectNextWord, QKeySequence::SelectPreviousWord,
          QKeySequence::SelectStartOfLine, QKeySequence::SelectEndOfLine,
          QKeySequence::SelectStartOfBlock, QKeySequence::SelectEndOfBlock,
          QKeySequence::SelectStartOfDocument, QKeySequence::SelectEndOfDocument,
          QKeySequence::SelectAll})
        if (key->matches(standard))
            return true;
    return false;
}

// Typed text a text box takes: printable characters and format characters,
// not control characters or Ctrl with a letter.
bool isAcceptableInput(const QKeyEvent *event)
{
    const QString text = event->text();
    if (text.isEmpty())
        return false;
    const QChar first = text.front();
    // Tested before the modifiers, so a format character such as a zero-width joiner is taken even
    // while Ctrl is held.
    if (first.category() == QChar::Other_Format)
        return true;
    // Compared for equality, not as a mask: Ctrl+Alt passes, which is how AltGr characters can
    // arrive on Windows.
    if (event->modifiers() == Qt::ControlModifier ||
        event->modifiers() == (Qt::ShiftModifier | Qt::ControlModifier))
        return false;
    if (first.isPrint() || first.category() == QChar::Other_PrivateUse)
        return true;
    // A character above U+FFFF, such as an emoji, arrives as two units, and half a pair does not
    // count as printable. The pair is taken together and a lone half is refused.
    return first.isHighSurrogate() && text.size() > 1 && text.at(1).isLowSurrogate();
}

} // namespace

bool ViewBox::event(QEvent *event)
{
    // Qt asks with this event before it runs a shortcut. Accepting it makes the key arrive as an
    // ordinary key press instead.
    if (event->type() == QEvent::ShortcutOverride) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (isCommonTextEditShortcut(key)) {
            key->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

// Tries the keys in order, and the first match wins. Paging, select all, copy and the caret moves
// finish and return by themselves; the editing branches further down fall through to the shared
// steps at the end.
void ViewBox::keyPress(QKeyEvent *event)
{
    // Page Up and Page Down, as a plain text box scrolls by the page.
    if (event == QKeySequence::SelectPreviousPage || event == QKeySequence::SelectNextPage ||
        event == QKeySequence::MoveToPreviousPage || event == QKeySequence::MoveToNextPage) {
        event->accept();
        // Composed text is settled first, since committing it can change both the store and the
        // caret that the paging starts from.
        commitPreedit();
        pageUpDown(event == QKeySequence::SelectNextPage || event == QKeySequence::MoveToNextPage,
                   event == QKeySequence::SelectPreviousPage ||
                       event == QKeySequence::SelectNextPage);
        return;
    }
    if (event == QKeySequence::SelectAll) {
        event->accept();
        selectAll();
        setClipboardSelection();
        return;
    }
    if (event == QKeySequence::Copy) {
        event->accept();
        copy();
        return;
    }

    // Ties a standard key to a caret move; keepAnchor tells a selecting move from a plain one.
    struct MoveKey
    {
        QKeySequence::StandardKey key;
        Move move;
        bool keepAnchor;
    };
    // In the order a text control tries them, so that a key bound to two
    // does what it does there.
    static const MoveKey moveKeys[] = {
        {QKeySequence::MoveToNextChar, Move::Right, false},
        {QKeySequence::MoveToPreviousChar, Move::Left, false},
        {QKeySequence::SelectNextChar, Move::Right, true},
        {QKeySequence::SelectPreviousChar, Move::Left, true},
        {QKeySequence::SelectNextWord, Move::WordRight, true},
        {QKeySequence::SelectPreviousWord, Move::WordLeft, true},
        {QKeySequence::SelectStartOfLine, Move::StartOfLine, true},
        {QKeySequence::SelectEndOfLine, Move::EndOfLine, true},
        {QKeySequence::SelectStartOfBlock, Move::StartOfBlock, true},
        {QKeySequence::SelectEndOfBlock, Move::EndOfBlock, true},
        {QKeySequence::SelectStartOfDocument, Move::Start, true},
        {QKeySequence::SelectEndOfDocument, Move::End, true},
        {QKeySequence::SelectPreviousLine, Move::Up, true},
        {QKeySequence::SelectNextLine, Move::Down, true},
        {QKeySequence::MoveToNextWord, Move::WordRight, false},
        {QKeySequence::MoveToPreviousWord, Move::WordLeft, false},
        {QKeySequence::MoveToEndOfBlock, Move::EndOfBlock, false},
        {QKeySequence::MoveToStartOfBlock, Move::StartOfBlock, false},
        {QKeySequence::MoveToNextLine, Move::Down, false},
        {QKeySequence::MoveToPreviousLine, Move::Up, false},
        {QKeySequence::MoveToStartOfLine, Move::StartOfLine, false},
        {QKeySequence::MoveToEndOfLine, Move::EndOfLine, false},
        {QKeySequence::MoveToStartOfDocument, Move::Start, false},
        {QKeySequence::MoveToEndOfDocument, Move::End, false},
    };
    for (const MoveKey &key : moveKeys) {
        if (!event->matches(key.key))
            continue;
        commitPreedit();
        Move chosen = key.move;
        // Shift+Up on the first line selects to the start, Shift+Down on the
        // last to the end.
        if (key.keepAnchor && (chosen == Move::Up || chosen == Move::Down)) {
            // A scratch copy: previousRow and nextRow step the row they are given and return false
            // at the edge. In a text of one row, Shift+Up therefore becomes Move::Start and
            // Shift+Down Move::End.
            Row row = rowOf(caret_);
            if (!(chosen == Move::Up ? previousRow(row) : nextRow(row)))
                chosen = chosen == Move::Up ? Move::Start : Move::End;
        }
        move(chosen, key.keepAnchor);
        ensureCaretVisible();
        reportCaretAndSelection(key.keepAnchor);
        setClipboardSelection();
        event->accept();
        caretOn_ = hasFocus();
        return;
    }

    // Tab and Shift+Tab move the focus; they never type.
    if (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) {
        event->ignore();
        return;
    }

    // Only plain Backspace and Shift+Backspace come here. With another modifier the key goes on to
    // the standard bindings below, such as deleting to the start of a word.
    if (event->key() == Qt::Key_Backspace && !(event->modifiers() & ~Qt::ShiftModifier)) {
        if (hasSelection()) {
            removeSelection();
        } else if (caret_ > 0) {
            // One character back: both halves of a surrogate pair.
            Position from = caret_ - 1;
            // With the caret at 5 and a pair at 3 and 4, from becomes 3 and both units go. A
            // combining mark is one unit of its own, so it is taken off while its base letter
            // stays.
            if (from > 0 && QChar::isLowSurrogate(store_.at(from)) &&
                QChar::isHighSurrogate(store_.at(from - 1)))
                --from;
            replaceRange(from, caret_, {}, true);
            setCaret(from);
        }
    } else if (event == QKeySequence::InsertParagraphSeparator) {
        insertText(QStringLiteral("\n"), false);
    } else if (event == QKeySequence::InsertLineSeparator) {
        insertText(QString(QChar::LineSeparator), true);
    } else if (event == QKeySequence::Undo) {
        undo();
    } else if (event == QKeySequence::Redo) {
        redo();
    } else if (event == QKeySequence::Cut) {
        cut();
    } else if (event == QKeySequence::Paste) {
        QClipboard::Mode mode = QClipboard::Clipboard;
        // Ctrl+Shift+Insert pastes the primary selection where the platform has one; every other
        // paste key, and this one elsewhere, uses the clipboard.
        if (QGuiApplication::clipboard()->supportsSelection() &&
            event->modifiers() == (Qt::ControlModifier | Qt::ShiftModifier) &&
            event->key() == Qt::Key_Insert)
            mode = QClipboard::Selection;
        insertFromMimeData(QGuiApplication::clipboard()->mimeData(mode));
    } else if (event == QKeySequence::Delete) {
        if (hasSelection()) {
            removeSelection();
        } else {
            // At the end of the text there is no later position, so nothing is replaced. The caret
            // needs no move because the text removed lies after it.
            const Position to = nextPosition(caret_, QTextLayout::SkipCharacters);
            if (to > caret_)
                replaceRange(caret_, to, {}, true);
        }
        desiredX_ = -1;
    } else if (event == QKeySequence::Backspace) {
        if (hasSelection())
            removeSelection();
        else if (caret_ > 0) {
            // Steps by SkipCharacters, unlike the plain Backspace above, which takes one unit or
            // one surrogate pair.
            const Position from = previousPosition(caret_, QTextLayout::SkipCharacters);
            replaceRange(from, caret_, {}, true);
            setCaret(from);
        }
    } else if (event == QKeySequence::DeleteEndOfWord) {
        // Moving only the caret leaves the anchor behind and so selects up to the word's edge;
        // removeSelection then deletes that. A selection already there is deleted as it is,
        // without being extended.
        if (!hasSelection())
            caret_ = nextPosition(caret_, QTextLayout::SkipWords);
        removeSelection();
    } else if (event == QKeySequence::DeleteStartOfWord) {
        if (!hasSelection())
            caret_ = previousPosition(caret_, QTextLayout::SkipWords);
        removeSelection();
    } else if (event == QKeySequence::DeleteEndOfLine) {
        const Position end = lineEndOf(caret_);
        // With a line from 10 to 20 and the caret at 14, units 14 to 20 go and the line break
        // stays; at 20 nothing is selected. The anchor is not moved, so an existing selection is
        // removed from its anchor to the line's end.
        caret_ = caret_ == end - 1 ? nextPosition(caret_, QTextLayout::SkipCharacters) : end;
        removeSelection();
    } else if (isAcceptableInput(event)) {
        insertText(event->text(), true);
    } else {
        // Returns before the shared steps: an unused key changes nothing here and is offered to
        // the parent widget.
        event->ignore();
        return;
    }
    setClipboardSelection();
    event->accept();
    caretOn_ = hasFocus();
    ensureCaretVisible();
    reportCaretAndSelection();
}

// Scrolls by up to a page, then walks the caret row by row until it is as far below the new top as
// before. At either end of the text nothing scrolls and the caret goes to the last or first row
// instead.
void ViewBox::pageUpDown(bool down, bool keepAnchor)
{
    ensureCaretVisible();
    // Read after ensureCaretVisible(), which may scroll; the count below walks downwards from this
    // row to reach the caret.
    const Row top = topRow();
    const Row caretRow = rowOf(caret_);
    // How many lines below the top the caret is.
    int caretOffset = 0;
    // nextRow advances walk, and the count stops at 256 rows or at the end of the text.
    for (Row walk = top; !(walk == caretRow) && caretOffset < 256 && nextRow(walk);)
        ++caretOffset;
    // While pageYValid_ holds, the earlier offset is kept, so paging several times in a row aims
    // at the same height in the box.
    if (!pageYValid_)
        pageRowOffset_ = caretOffset;
    const int page = wholeRowsInView();
    Row newTop = top;
    int scrolled = 0;
    bool atEdge = false;
    if (down) {
        atEdge = endFitsInViewFrom(top);
        // scrolled counts the rows really passed, which can be fewer than a page near the end.
        if (!atEdge)
            while (scrolled < page && nextRow(newTop))
                ++scrolled;
    } else {
        atEdge = rowStart(top) == 0;
        while (!atEdge && scrolled < page && previousRow(newTop))
            ++scrolled;
    }
    setTop(newTop);
    // The caret's row seen from the new top. With the caret 3 rows down and 10 rows scrolled, it
    // is -7 going down and 13 going up; either way 10 moves bring it back to 3.
    int offset = down ? caretOffset - scrolled : caretOffset + scrolled;
    if (down) {
        // No offset reaches this maximum in practice, so at the end of the text the loop runs
        // until move() fails on the last row.
        const int target = atEdge ? std::numeric_limits<int>::max() : pageRowOffset_;
        do {
            if (!move(Move::Down, keepAnchor))
                break;
        } while (++offset < target);
    } else {
        const int target = atEdge ? 0 : pageRowOffset_;
        // The body runs before the test, so a move is tried even if the caret is already at its
        // target.
        do {
            if (!move(Move::Up, keepAnchor))
                break;
        } while (--offset > target);
    }
    reportCaretAndSelection(keepAnchor);
    setClipboardSelection();
    // Set last, once the moves are done, so that the next page key finds the offset still valid.
    pageYValid_ = true;
}

} // namespace rv
