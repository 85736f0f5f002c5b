// The viewing box's layout cache: lines and windows of long lines laid out and wrapped.

#include "viewbox.h"
#include "viewboxshared.h"

#include <QTextLine>
#include <QtMath>

#include <algorithm>

namespace rv {

using namespace viewboxparts;

namespace {

// A line longer than this is laid out in windows (LineWindows), so that no
// keystroke lays out more than a few thousand units. Lines of a real list
// are a hundred units or so.
constexpr TextStore::Position wholeLineUnits = 8192;

} // namespace

int ViewBox::WindowLayout::toLayout(Position position) const
{
    const int offset = static_cast<int>(position - start);
    if (preeditAt >= 0 && offset > preeditAt)
        return offset + preeditLength;
    return offset;
}

ViewBox::Position ViewBox::WindowLayout::fromLayout(int offset) const
{
    if (preeditAt >= 0 && offset > preeditAt)
        offset = std::max(preeditAt, offset - preeditLength);
    return start + offset;
}

// Windows of a line.

LineWindows::Window ViewBox::windowOf(Position line, Position position) const
{
    const Position start = store_.lineStart(line);
    const Position length = store_.lineLength(line);
    if (length <= wholeLineUnits)
        return {start, start + length};
    return windows_.at(store_, line, position);
}

void ViewBox::wrap(QTextLayout &layout) const
{
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTextDirection(layoutDirection());
    layout.setTextOption(option);
    // As a plain text document lays out a block: leading included, lines
    // stacked from the top at the box's width.
    const qreal width = viewport()->width();
    qreal y = 0;
    layout.beginLayout();
    for (;;) {
        QTextLine textLine = layout.createLine();
        if (!textLine.isValid())
            break;
        textLine.setLeadingIncluded(true);
        textLine.setLineWidth(width);
        textLine.setPosition(QPointF(0, y));
        y += textLine.height();
        if (textLine.leading() < 0)
            y += qCeil(textLine.leading());
    }
    layout.endLayout();
}

std::vector<ViewBox::Position> ViewBox::rowStarts(Position from, Position to) const
{
    QTextLayout layout(text(from, to), font(), viewport());
    wrap(layout);
    std::vector<Position> starts;
    starts.reserve(static_cast<std::size_t>(layout.lineCount()));
    for (int row = 0; row < layout.lineCount(); ++row)
        starts.push_back(from + layout.lineAt(row).textStart());
    return starts;
}

// A word is wider than a row by far when a quarter more than the row would
// not hold it: its width alone and its width in a row differ by a pixel or
// so (kerning, bearings).
bool ViewBox::widerThanARow(Position from, Position to) const
{
    const QFontMetricsF metrics(font(), viewport());
    return metrics.horizontalAdvance(text(from, to)) > viewport()->width() * 1.25;
}

ViewBox::Position ViewBox::fewestWiderThanARow() const
{
    const QFontMetricsF metrics(font(), viewport());
    return static_cast<Position>(viewport()->width() * 1.25 / std::max(metrics.maxWidth(), 1.0));
}

const ViewBox::WindowLayout &ViewBox::windowLayout(Position line, Position window) const
{
    for (WindowLayout &entry : windowLayouts_)
        if (entry.layout && entry.line == line && entry.start == window) {
            entry.used = ++layoutClock_;
            return entry;
        }
    WindowLayout *slot = nullptr;
    if (windowLayouts_.size() < cachedLayouts)
        slot = &windowLayouts_.emplace_back();
    else
        slot = &*std::min_element(
            windowLayouts_.begin(), windowLayouts_.end(),
            [](const WindowLayout &a, const WindowLayout &b) { return a.used < b.used; });
    const auto [start, end] = windowOf(line, window);
    slot->line = line;
    slot->start = start;
    slot->end = end;
    slot->used = ++layoutClock_;
    slot->preeditAt = -1;
    slot->preeditLength = 0;
    slot->layout = std::make_unique<QTextLayout>(text(start, end), font(), viewport());
    QTextLayout &layout = *slot->layout;
    layout.setCacheEnabled(true);
    if (!preedit_.isEmpty() && caret_ >= start && caret_ <= end && store_.lineOf(caret_) == line &&
        windowOf(line, caret_).start == start) {
        slot->preeditAt = static_cast<int>(caret_ - start);
        slot->preeditLength = static_cast<int>(preedit_.size());
        layout.setPreeditArea(slot->preeditAt, preedit_);
        QList<QTextLayout::FormatRange> formats = preeditFormats_;
        for (QTextLayout::FormatRange &range : formats)
            range.start += slot->preeditAt;
        layout.setFormats(formats);
    }
    wrap(layout);
    return *slot;
}

void ViewBox::forgetLayouts()
{
    windowLayouts_.clear();
    ++layoutGeneration_;
}

void ViewBox::forgetWrapping()
{
    windowLayouts_.clear();
    ++layoutGeneration_;
    windows_.forget();
}

} // namespace rv
