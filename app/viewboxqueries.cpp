// What assistive tools ask the viewing box: text, boundaries, the shown span, rectangles.

#include "viewbox.h"

#include <QAccessible>
#include <QTextBoundaryFinder>
#include <QTextLine>

#include <algorithm>

namespace rv {

// Accessibility's view.

QString ViewBox::accessibleText(Position from, Position to) const
{
    return text(from, to);
}

std::pair<ViewBox::Position, ViewBox::Position> ViewBox::accessibleBoundaries(Position offset,
                                                                              int boundary) const
{
    const Position count = store_.size();
    offset = std::clamp<Position>(offset, 0, count);
    switch (static_cast<QAccessible::TextBoundaryType>(boundary)) {
    case QAccessible::CharBoundary:
        return {offset, nextPosition(offset, QTextLayout::SkipCharacters)};
    case QAccessible::WordBoundary: {
        Position start = offset;
        startOfWord(start);
        Position end = start;
        endOfWord(end);
        return {start, end};
    }
    case QAccessible::SentenceBoundary: {
        const auto [from, to] = windowOf(store_.lineOf(offset), offset);
        const QString window = text(from, to);
        QTextBoundaryFinder sentences(QTextBoundaryFinder::Sentence, window);
        const auto within = static_cast<qsizetype>(offset - from);
        sentences.setPosition(within);
        qsizetype previous = within;
        if (!(sentences.boundaryReasons() & QTextBoundaryFinder::StartOfItem))
            previous = sentences.toPreviousBoundary();
        const qsizetype next = sentences.toNextBoundary();
        return {previous != -1 ? from + previous : from, next != -1 ? from + next : to};
    }
    case QAccessible::LineBoundary:
        return {rowStart(rowOf(offset)), endOfVisualLine(offset)};
    case QAccessible::ParagraphBoundary:
        return {lineStartOf(offset), lineEndOf(offset)};
    case QAccessible::NoBoundary:
        return {0, count};
    }
    return {-1, -1};
}

std::pair<ViewBox::Position, ViewBox::Position> ViewBox::shownSpan() const
{
    // Kept until the view moves or a layout is made anew, so that a tool that
    // asks for each character of a long range in turn gets each answer off
    // the screen for two comparisons.
    if (shown_.generation != layoutGeneration_ || shown_.top != top_) {
        // The rows paintEvent() paints: the first, and each further one that
        // fits whole.
        const qreal height = viewport()->height();
        Row row = topRow();
        const Position from = rowStart(row);
        Position to = store_.size();
        for (qreal y = 0;;) {
            y += textLine(row).height();
            Row next = row;
            if (!nextRow(next))
                break;
            if (y + textLine(next).height() > height) {
                to = rowStart(next);
                break;
            }
            row = next;
        }
        shown_ = {layoutGeneration_, top_, from, to};
    }
    return {shown_.from, shown_.to};
}

QRect ViewBox::characterRect(Position offset) const
{
    // Only a character the box shows has a place worth giving, as a plain
    // text box gives none for a line it has not laid out; the rest is
    // answered without laying anything out.
    if (offset < 0 || offset >= store_.size())
        return {};
    const auto [shownFrom, shownTo] = shownSpan();
    if (offset < shownFrom || offset >= shownTo)
        return {};
    const Row target = rowOf(offset);
    // The target is on a shown row, so this walks a few rows at most.
    qreal y = 0;
    for (Row walk = topRow(); !(walk == target);) {
        y += textLine(walk).height();
        if (!nextRow(walk))
            break;
    }
    const WindowLayout &entry = windowLayout(target.line, target.window);
    const QTextLine line = entry.layout->lineAt(target.row);
    const int at = entry.toLayout(offset);
    const qreal x = line.cursorToX(at);
    // As a text box places a character: its font's height, standing on the
    // line's baseline, as wide as its advance.
    const QFontMetrics metrics(font());
    // A line break takes no room, as in a text box.
    const char16_t unit = store_.at(offset);
    const int width = unit == u'\n' ? 0 : metrics.horizontalAdvance(QChar(unit));
    const QRect rect(static_cast<int>(x),
                     static_cast<int>(y + line.ascent() + metrics.descent() - metrics.height()),
                     width, metrics.height());
    return rect.translated(viewport()->mapToGlobal(QPoint()));
}

ViewBox::Position ViewBox::offsetAt(QPoint global) const
{
    // A point off the box is over no character; looking for one there would
    // lay out every line between it and the view.
    const QPoint point = viewport()->mapFromGlobal(global);
    if (!viewport()->rect().contains(point))
        return -1;
    return hitTest(point);
}

} // namespace rv
