// The viewing box's mouse gestures: clicks, word and line drags, and the wheel.

#include "viewbox.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QMouseEvent>
#include <QTextLine>
#include <QWheelEvent>

#include <algorithm>

namespace rv {

// Starts a gesture: a third click takes a line, Shift extends what is selected, a press inside the
// selection may become a drag, and any other press sets the caret. The word and block ranges kept
// here decide how later moves extend.
void ViewBox::mousePressEvent(QMouseEvent *event)
{
    const QPointF point = event->position();
    pressPoint_ = point.toPoint();
    mightStartDrag_ = false;
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // Comes before hitTest, because composed text takes up room in the layout and would shift the
    // positions found.
    commitPreedit();
    mousePressed_ = true;
    // Qt reports a third click as a plain press. It counts when it comes before the timer set by
    // the double click runs out, and close to the same point.
    if (tripleClickTimer_.isActive() && (point - tripleClickPoint_).toPoint().manhattanLength() <
                                            QApplication::startDragDistance()) {
        // The third click selects the whole line with its break.
        blockStart_ = lineStartOf(caret_);
        // Steps over the break: a line from 10 to 20 is selected as 10 to 21. The last line has no
        // break and ends at its own end.
        blockEnd_ = nextPosition(lineEndOf(caret_), QTextLayout::SkipCharacters);
        anchor_ = blockStart_;
        caret_ = blockEnd_;
        desiredX_ = -1;
        tripleClickTimer_.stop();
    } else {
        const Position position = hitTest(point);
        if (event->modifiers() == Qt::ShiftModifier) {
            // A Shift click goes on in the unit of the last gesture, lines before words. A start
            // of -1 or an empty range means there is none.
            if (blockStart_ >= 0 && blockStart_ != blockEnd_)
                extendLinewise(position);
            else if (wordStart_ >= 0 && wordStart_ != wordEnd_)
                extendWordwise(position, point.x());
            else
                setCaret(position, true);
        } else {
            if (hasSelection() && position >= selectionStart() &&
                position <= selectionStart() + selectionLength()) {
                // The selection must survive until it is known whether this is a drag, so the
                // caret stays put; the release sets it if no drag began.
                mightStartDrag_ = true;
                return;
            }
            setCaret(position);
            wordStart_ = wordEnd_ = blockStart_ = blockEnd_ = -1;
        }
    }
    ensureCaretVisible();
    reportCaretAndSelection();
}

void ViewBox::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    const QPointF point = event->position();
    if (mightStartDrag_) {
        if ((point.toPoint() - pressPoint_).manhattanLength() > QApplication::startDragDistance())
            startDrag();
        return;
    }
    if (!mousePressed_)
        return;
    autoScrollPoint_ = point.toPoint();
    // Outside the viewport a timer ticks every 100 ms, since a pointer held still sends no more
    // move events.
    if (viewport()->rect().contains(autoScrollPoint_))
        autoScrollTimer_.stop();
    else if (!autoScrollTimer_.isActive())
        autoScrollTimer_.start(100, this);
    const Position position = hitTest(point);
    if (blockStart_ >= 0 && blockStart_ != blockEnd_)
        extendLinewise(position);
    else if (wordStart_ >= 0 && wordStart_ != wordEnd_)
        extendWordwise(position, point.x());
    else {
        // Only the caret follows the pointer; the anchor stays where the press put it.
        caret_ = position;
        desiredX_ = -1;
    }
    reportCaretAndSelection(true);
}

void ViewBox::mouseReleaseEvent(QMouseEvent *event)
{
    autoScrollTimer_.stop();
    const QPointF point = event->position();
    if (mightStartDrag_ && event->button() == Qt::LeftButton) {
        mousePressed_ = false;
        mightStartDrag_ = false;
        // The press inside the selection never became a drag, so it counts as a click and sets the
        // caret.
        setCaret(hitTest(point));
        reportCaretAndSelection();
        return;
    }
    if (mousePressed_) {
        mousePressed_ = false;
        setClipboardSelection();
        reportCaretAndSelection(true);
    } else if (event->button() == Qt::MiddleButton &&
               QGuiApplication::clipboard()->supportsSelection()) {
        // The X11 primary selection, pasted where the middle button is let go.
        edit([this, point] {
            // The caret moves first because the text is inserted at the caret, not at the pointer.
            setCaret(hitTest(point));
            insertFromMimeData(QGuiApplication::clipboard()->mimeData(QClipboard::Selection));
            ensureCaretVisible();
            reportCaretAndSelection();
        });
    }
}

void ViewBox::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    mightStartDrag_ = false;
    commitPreedit();
    const QPointF point = event->position();
    setCaret(hitTest(point));
    const Row row = rowOf(caret_);
    // An empty row has no word. The range stored below is then empty, and a drag from here goes by
    // characters.
    if (textLine(row).textLength() > 0) {
        Position start = caret_;
        // Both helpers change the position they are given; the end is searched from the word's
        // start, not from the click.
        startOfWord(start);
        Position end = start;
        endOfWord(end);
        anchor_ = start;
        caret_ = end;
    }
    wordStart_ = anchor_;
    wordEnd_ = caret_;
    tripleClickPoint_ = point;
    tripleClickTimer_.start(QApplication::doubleClickInterval(), this);
    reportCaretAndSelection();
    setClipboardSelection();
}

// Extends a selection by words, always keeping the word first double-clicked. Where no word is
// found under the pointer, the selection stays as it was.
void ViewBox::extendWordwise(Position position, qreal x)
{
    // Within the word first double-clicked, that word stays selected.
    if (position >= wordStart_ && position <= wordEnd_) {
        anchor_ = wordStart_;
        caret_ = wordEnd_;
        return;
    }
    Position start = position;
    if (!startOfWord(start))
        return;
    const Row startRow = rowOf(start);
    const WindowLayout &startEntry = windowLayout(startRow.line, startRow.window);
    const QTextLine line = startEntry.layout->lineAt(startRow.row);
    const qreal startX = line.cursorToX(startEntry.toLayout(start));
    Position end = start;
    if (!endOfWord(end))
        return;
    const Row endRow = rowOf(end);
    // The x values compared below belong to one row, so a word that runs on into another row is
    // left alone, as is an empty one.
    if (!(endRow == startRow) || end == start)
        return;
    const qreal endX = line.cursorToX(startEntry.toLayout(end));
    if (x < startX || x > endX)
        return;
    // The anchor goes to the far side of the first word, so that word stays selected whichever way
    // the drag goes.
    anchor_ = position < wordEnd_ ? wordEnd_ : wordStart_;
    // The nearer edge wins. For a word from x 40 to 100, a pointer at 60 picks the start and one
    // at 80 the end; the exact middle, 70, picks the end.
    caret_ = x - startX < endX - x ? start : end;
    desiredX_ = -1;
}

void ViewBox::extendLinewise(Position position)
{
    if (position >= blockStart_ && position <= blockEnd_) {
        anchor_ = blockStart_;
        caret_ = blockEnd_;
        return;
    }
    if (position < blockEnd_) {
        // With a first line of 10 to 21, dragging up into a line that starts at 0 gives anchor 21
        // and caret 0, so both lines are selected whole.
        anchor_ = blockEnd_;
        caret_ = lineStartOf(position);
    } else {
        anchor_ = blockStart_;
        caret_ = nextPosition(lineEndOf(position), QTextLayout::SkipCharacters);
    }
    desiredX_ = -1;
}

void ViewBox::wheelEvent(QWheelEvent *event)
{
    // A notch scrolls by the system's lines, at most a page: one line in a
    // box one line high.
    const int delta = event->angleDelta().y();
    if (delta == 0 || (event->modifiers() & Qt::ControlModifier)) {
        event->ignore();
        return;
    }
    const int page = wholeRowsInView();
    // Small turns add up. At 3 lines a notch, a delta of 120 makes 360, which is 3 steps; deltas
    // of 15 add 45 each, so the third reaches 135, gives one step and leaves 15.
    wheelRemainder_ += delta * QApplication::wheelScrollLines();
    int steps = wheelRemainder_ / 120;
    wheelRemainder_ -= steps * 120;
    // Turning the wheel away from the user moves the text down: earlier lines.
    steps = std::clamp(-steps, -page, page);
    // A local copy is stepped row by row, and the view is set once at the end.
    Row top = topRow();
    for (; steps > 0; --steps) {
        // Not past the point where the last line shows at the bottom.
        if (endFitsInViewFrom(top) || !nextRow(top))
            break;
    }
    for (; steps < 0; ++steps)
        if (!previousRow(top))
            break;
    setTop(top);
    event->accept();
}

} // namespace rv
