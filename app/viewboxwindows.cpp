// The windows a long line of the viewing box is laid out in: where each one
// starts and ends, so that their rows are the whole line's rows.

#include "viewboxwindows.h"

#include <QChar>

#include <algorithm>
#include <iterator>
#include <string>
#include <utility>

namespace rv {

namespace {

using Position = TextStore::Position;

// Past this many units from the nearest row start known, a jump looks for a
// wide word nearer first: reading units is cheaper than laying them out.
constexpr Position farUnits = 4 * LineWindows::units;
// The units of a wide word measured, and the units read at a time looking
// for one.
constexpr Position measuredUnits = 512;
constexpr Position searchUnits = 65536;
// The most units a jump lays out to reach a far position: about a tenth of a
// second of shaping. Past it, with no row start found near, the jump starts a
// row of its own near the position.
constexpr Position layoutUnits = 64 * LineWindows::units;

// Letters and digits no line can break between: Latin, Cyrillic, digits.
bool isWordUnit(char16_t unit)
{
    return (unit >= u'0' && unit <= u'9') || (unit >= u'A' && unit <= u'Z') ||
           (unit >= u'a' && unit <= u'z') || (unit >= 0x0410 && unit <= 0x044F) || unit == 0x0401 ||
           unit == 0x0451;
}

} // namespace

LineWindows::LineWindows(Rows rows) : rows_(std::move(rows)) {}

LineWindows::Window LineWindows::at(const TextStore &store, Position line, Position position)
{
    const Position lineStart = store.lineStart(line);
    const Position lineEnd = lineStart + store.lineLength(line);
    std::vector<Known> &known = lines_[lineStart];
    auto next = std::upper_bound(known.begin(), known.end(), position,
                                 [](Position at, const Known &window) { return at < window.end; });
    if (next == known.end() && !known.empty() && known.back().end == lineEnd && position == lineEnd)
        next = std::prev(next); // the line's last window holds its end
    if (next != known.end() && next->start <= position)
        return {next->start, next->end};

    // `position` is between the windows known: from the row start where the
    // ones before end (or the line starts) to where the next ones start.
    Position from = lineStart;
    Position decided = lineStart; // the window so far holds while the text before this does
    if (next != known.begin()) {
        from = std::prev(next)->end;
        decided = std::prev(next)->seen;
    }
    const bool followed = next != known.end();
    const Position until = followed ? next->start : lineEnd;
    if (position - from > farUnits) {
        const auto [start, seen] = rowStartNear(store, lineEnd, from, position);
        if (start > from) {
            from = start;
            decided = seen;
        }
    }
    if (position - from > layoutUnits) {
        // Laying out the whole way there would freeze the box for seconds on
        // a line of one repeated character or of words all of one width, whose
        // rows never meet. A row starts instead at the last word start within
        // a window before `position` (at a window's edge inside a word longer
        // than that, which no row holds whole anyway): the row before it may
        // end short, a price paid only on such lines.
        from = ownRowStart(store, lineStart, position);
        decided = from;
    }
    for (;;) {
        Position to = from + units;
        Position end = until;
        if (to < until) {
            // A stretch never ends between the halves of a surrogate pair.
            if (QChar::isLowSurrogate(store.at(to)) && QChar::isHighSurrogate(store.at(to - 1)))
                ++to;
            end = rows_.rowStarts(from, to).back();
            // A stretch that is one row (thousands of units of no width)
            // ends where it was cut.
            if (end <= from)
                end = to;
        }
        if (end >= until) {
            // What is left ends at a known row start or the line's end: all
            // its rows are the whole line's. The line's last window holds
            // while the line ends where it does.
            end = until;
            decided = std::max(decided, followed ? next->seen : lineEnd + 1);
        } else {
            decided = std::max(decided, to);
        }
        next = std::next(known.insert(next, Known{from, end, decided}));
        if (position < end || end == lineEnd)
            return {from, end};
        from = end;
    }
}

std::pair<Position, Position> LineWindows::rowStartNear(const TextStore &store, Position lineEnd,
                                                        Position from, Position to) const
{
    // Laying out a few stretches near `to` first; reading back to `from`
    // for a wide word if the rows there do not meet.
    Position first = to - units;
    if (QChar::isLowSurrogate(store.at(first)) && QChar::isHighSurrogate(store.at(first - 1)))
        --first;
    if (first > from) {
        const Position met = rowsMeet(store, first, to);
        if (met > from)
            return {met, to};
    }
    const Position wide = wideWordBefore(store, lineEnd, from, to);
    return {wide, std::min(lineEnd + 1, wide + measuredUnits)};
}

Position LineWindows::rowsMeet(const TextStore &store, Position first, Position to) const
{
    // The rows from the two ends of the first row laid out from `first`:
    // from its start, `lower`, and from its end, `lower` one row on.
    constexpr std::size_t meet = 24; // rows
    const std::vector<Position> lower = rows_.rowStarts(first, to);
    if (lower.size() < meet + 4)
        return -1;
    const Position bound = lower[meet + 3];
    // Whether the rows from `start` are `lower`'s after `meet` rows (-1),
    // `lower`'s one row on (1), or neither (0). Those from a later start
    // are never before those from an earlier one, so the starts whose rows
    // meet `lower`'s come first, those whose rows meet it one row on last.
    const auto fate = [&](Position start) {
        const std::vector<Position> rows = rows_.rowStarts(start, bound);
        if (rows.size() < meet + 2)
            return 0; // the row after `meet` must be whole
        if (rows[meet] == lower[meet])
            return -1;
        return rows[meet] == lower[meet + 1] ? 1 : 0;
    };
    // The last start whose rows meet `lower`'s; the one after it must meet
    // `lower`'s one row on, and so then do all after it.
    Position low = first;
    Position high = lower[1];
    while (high - low > 1) {
        Position middle = low + (high - low) / 2;
        // No row starts between the halves of a surrogate pair.
        if (QChar::isLowSurrogate(store.at(middle)) &&
            QChar::isHighSurrogate(store.at(middle - 1))) {
            if (middle - 1 > low)
                --middle;
            else if (middle + 1 < high)
                ++middle;
            else
                break;
        }
        (fate(middle) < 0 ? low : high) = middle;
    }
    if (fate(high) <= 0)
        return -1;
    return lower[meet + 1] <= to ? lower[meet + 1] : -1;
}

Position LineWindows::wideWordBefore(const TextStore &store, Position lineEnd, Position from,
                                     Position to) const
{
    const Position fewest = std::max<Position>(rows_.fewestWiderThanARow(), 1);
    if (fewest > measuredUnits)
        return from;
    // Backwards, a piece at a time, keeping the length of the run of word
    // units from each position on (as far as is measured).
    for (Position high = to; high >= from + 2;) {
        const Position low = std::max(from + 2, high - searchUnits);
        const Position first = low - 2;
        const Position last = std::min(lineEnd, high + measuredUnits);
        const std::u16string piece = store.text(first, last);
        const auto unit = [&](Position at) { return piece[static_cast<std::size_t>(at - first)]; };
        Position run = 0;
        for (Position at = last - 1; at >= low; --at) {
            run = isWordUnit(unit(at)) ? std::min(run + 1, measuredUnits) : 0;
            // A word after a space after a letter or digit: a line may
            // break before it, and a row breaks there if it cannot hold it.
            if (at <= high && run >= fewest && unit(at - 1) == u' ' && isWordUnit(unit(at - 2)) &&
                rows_.widerThanARow(at, at + run))
                return at;
        }
        high = low - 1;
    }
    return from;
}

Position LineWindows::ownRowStart(const TextStore &store, Position lineStart, Position position)
{
    const Position lineEnd = lineStart + store.lineLength(store.lineOf(lineStart));
    const Position first = std::max(lineStart + 1, position - units);
    const Position last = std::min(position, lineEnd - 1);
    const std::u16string piece = store.text(first - 1, last + 1);
    const auto unit = [&](Position at) { return piece[static_cast<std::size_t>(at - first + 1)]; };
    for (Position at = last; at >= first; --at) {
        if (unit(at - 1) == u' ' && unit(at) != u' ')
            return at;
    }
    // No row starts between the halves of a surrogate pair.
    const Position edge = lineStart + (last - lineStart) / units * units;
    if (QChar::isLowSurrogate(store.at(edge)) && QChar::isHighSurrogate(store.at(edge - 1)))
        return edge - 1;
    return edge;
}

void LineWindows::edited(const TextStore::Change &change) noexcept
{
    // A window stays right while the text from its line's start to the end
    // of the text that decided it is as it was: those of lines before the
    // change, up to it, and those of lines after it, moved.
    const Position delta = change.inserted - change.removed;
    std::map<Position, std::vector<Known>> kept;
    while (!lines_.empty()) {
        auto node = lines_.extract(lines_.begin());
        std::vector<Known> &known = node.mapped();
        if (node.key() > change.at + change.removed) {
            node.key() += delta;
            for (Known &window : known) {
                window.start += delta;
                window.end += delta;
                window.seen += delta;
            }
        } else if (node.key() <= change.at) {
            known.erase(
                std::remove_if(known.begin(), known.end(),
                               [&change](const Known &window) { return window.seen > change.at; }),
                known.end());
        } else {
            continue; // its line break was removed: a line of its own no more
        }
        if (!known.empty())
            kept.insert(std::move(node));
    }
    lines_ = std::move(kept);
}

void LineWindows::forget() noexcept
{
    lines_.clear();
}

} // namespace rv
