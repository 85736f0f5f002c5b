// The viewing box's visual rows: stepping, the top row, hit tests and scrolling into view.

#include "viewbox.h"

#include <QTextLine>

#include <algorithm>

namespace rv {

// Visual lines.

ViewBox::Row ViewBox::rowOf(Position position) const
{
    // Clamping lets any position through: a negative one gives the first row, one past the end the
    // last. The end itself is a valid place, since the caret can stand there.
    position = std::clamp<Position>(position, 0, store_.size());
    const Position line = store_.lineOf(position);
    const WindowLayout &entry = windowLayout(line, windowOf(line, position).start);
    int offset = entry.toLayout(position);
    // Preedit text is in the layout but not in the store, so one stored position covers all of it.
    // For the caret, the cursor inside the preedit decides the row, which matters once a
    // composition wraps.
    if (entry.preeditAt >= 0 && position == caret_ && offset == entry.preeditAt)
        offset += preeditCursor_;
    const QTextLine textLine = entry.layout->lineForTextPosition(offset);
    return {line, entry.start, textLine.isValid() ? textLine.lineNumber() : 0};
}

// Tries the next row of the window, then the line's next window, then the next line. `row` is left
// as it was when there is none, so callers can go on using it after false.
bool ViewBox::nextRow(Row &row) const
{
    const WindowLayout &entry = windowLayout(row.line, row.window);
    if (row.row + 1 < entry.layout->lineCount()) {
        ++row.row;
        return true;
    }
    if (entry.end < lineEndOf(entry.start)) {
        row = {row.line, entry.end, 0};
        return true;
    }
    if (row.line + 1 < store_.lineCount()) {
        row = {row.line + 1, store_.lineStart(row.line + 1), 0};
        return true;
    }
    return false;
}

bool ViewBox::previousRow(Row &row) const
{
    if (row.row > 0) {
        --row.row;
        return true;
    }
    // The window before ends where this one starts.
    Position line = row.line;
    if (row.window == store_.lineStart(line)) {
        if (line == 0)
            return false;
        --line;
    }
    const Position window = windowOf(line, row.window - 1).start;
    row = {line, window, windowLayout(line, window).layout->lineCount() - 1};
    return true;
}

// A QTextLine is a handle into its layout, not a copy, so it is good only while that layout lives.
QTextLine ViewBox::textLine(const Row &row) const
{
    return windowLayout(row.line, row.window).layout->lineAt(row.row);
}

ViewBox::Position ViewBox::rowStart(const Row &row) const
{
    const WindowLayout &entry = windowLayout(row.line, row.window);
    return entry.fromLayout(entry.layout->lineAt(row.row).textStart());
}

ViewBox::Row ViewBox::topRow() const
{
    return rowOf(top_);
}

void ViewBox::setTop(const Row &row)
{
    const Position start = rowStart(row);
    // Compared before `top_` changes, because topRow() works from `top_`. Setting the same row
    // again costs no repaint.
    if (start != rowStart(topRow()))
        viewport()->update();
    top_ = start;
}

ViewBox::Position ViewBox::firstVisiblePosition() const
{
    return rowStart(topRow());
}

bool ViewBox::endFitsInViewFrom(Row row) const
{
    const qreal height = viewport()->height();
    for (qreal y = 0;;) {
        y += textLine(row).height();
        // A last row that ends exactly at the bottom edge still fits. The walk stops at the first
        // row past the edge, so a long text costs no more than a view of rows.
        if (y > height)
            return false;
        if (!nextRow(row))
            return true;
    }
}

int ViewBox::wholeRowsInView() const
{
    const qreal height = viewport()->height();
    Row row = topRow();
    qreal y = 0;
    int count = 0;
    for (;;) {
        y += textLine(row).height();
        // The first row counts even when it is taller than the view. With a height of 50 and rows
        // of 20, the sums 20 and 40 fit and 60 does not, giving 2.
        if (y > height && count > 0)
            break;
        ++count;
        if (!nextRow(row))
            break;
    }
    return std::max(count, 1);
}

ViewBox::Position ViewBox::hitTest(QPointF point) const
{
    Row row = topRow();
    qreal y = 0; // the top of `row`
    if (point.y() < 0) {
        // Climbs until the row's top is at or above the point: for -30 and rows of 20, `y` goes 0,
        // -20, -40. A point above the whole text gives its start, whatever its x.
        while (y > point.y()) {
            Row above = row;
            if (!previousRow(above))
                return rowStart(row);
            row = above;
            y -= textLine(row).height();
        }
    } else {
        for (;;) {
            const qreal height = textLine(row).height();
            if (point.y() < y + height)
                break;
            Row below = row;
            if (!nextRow(below)) {
                // Below the last line: the end of the text.
                const WindowLayout &entry = windowLayout(row.line, row.window);
                const QTextLine line = entry.layout->lineAt(row.row);
                return entry.fromLayout(line.textStart() + line.textLength());
            }
            y += height;
            row = below;
        }
    }
    const WindowLayout &entry = windowLayout(row.line, row.window);
    return entry.fromLayout(entry.layout->lineAt(row.row).xToCursor(point.x()));
}

QRect ViewBox::caretRect() const
{
    return positionRect(caret_);
}

QRect ViewBox::positionRect(Position position) const
{
    const Row top = topRow();
    const Row row = rowOf(position);
    // The caret's line relative to the top, walked from whichever is first.
    qreal y = 0;
    if (rowStart(row) >= rowStart(top)) {
        Row walk = top;
        int guard = 0;
        // The guard bounds the layout work for a position far from the view. Past 256 rows `y` is
        // just the distance walked, not the row's true place.
        while (!(walk == row) && guard++ < 256) {
            y += textLine(walk).height();
            if (!nextRow(walk))
                break;
        }
    } else {
        Row walk = row;
        int guard = 0;
        while (!(walk == top) && guard++ < 256) {
            // Rows above the top get a negative `y`: two rows of 20 higher gives -40.
            y -= textLine(walk).height();
            if (!nextRow(walk))
                break;
        }
    }
    const WindowLayout &entry = windowLayout(row.line, row.window);
    const QTextLine line = entry.layout->lineAt(row.row);
    int offset = entry.toLayout(position);
    if (position == caret_ && entry.preeditAt >= 0 && offset == entry.preeditAt)
        offset += preeditCursor_;
    const qreal x = line.cursorToX(offset);
    return QRectF(x, y, 1, line.height()).toAlignedRect();
}

void ViewBox::ensureVisible(Position position)
{
    const Row target = rowOf(position);
    const Row top = topRow();
    if (rowStart(target) < rowStart(top)) {
        setTop(target);
        return;
    }
    const qreal height = viewport()->height();
    Row row = top;
    qreal y = 0;
    for (;;) {
        const qreal rowHeight = textLine(row).height();
        if (row == target) {
            // `y == 0` means the target is already the top row; if it is taller than the view,
            // scrolling could show no more of it.
            if (y + rowHeight <= height || y == 0)
                return;
            break;
        }
        y += rowHeight;
        if (y >= height || !nextRow(row))
            break;
    }
    // The target becomes the last whole line in view.
    Row first = target;
    qreal total = textLine(target).height();
    // Walks up from the target, not down from the old top, so a far jump lays out about one view
    // of rows here. With a height of 50 and rows of 20, 40 fits and 60 does not, so the top is one
    // row above the target.
    for (Row above = target; previousRow(above);) {
        const qreal aboveHeight = textLine(above).height();
        if (total + aboveHeight > height)
            break;
        total += aboveHeight;
        first = above;
    }
    setTop(first);
}

} // namespace rv
