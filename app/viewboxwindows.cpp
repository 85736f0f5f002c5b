// The windows a long line of the viewing box is laid out in: where each one
// starts and ends, so that their rows are the whole line's rows.

#include "viewboxwindows.h"

#include <QChar>

#include <algorithm>
#include <utility>

namespace rv {

LineWindows::LineWindows(LastRowStart lastRowStart) : lastRowStart_(std::move(lastRowStart)) {}

LineWindows::Window LineWindows::at(const TextStore &store, Position line, Position position)
{
    const Position lineStart = store.lineStart(line);
    const Position lineEnd = lineStart + store.lineLength(line);
    std::vector<Known> &known = lines_[lineStart];
    const auto holding = std::upper_bound(
        known.begin(), known.end(), position,
        [](Position at, const Known &window) { return at < window.end; });
    if (holding != known.end())
        return {holding->start, holding->end};
    Position from = known.empty() ? lineStart : known.back().end;
    for (;;) {
        // What is left fits in a window: the line's last one, which an edit
        // at the line's end changes, so it is not kept.
        if (lineEnd - from <= units)
            return {from, lineEnd};
        Position to = from + units;
        // A stretch never ends between the halves of a surrogate pair.
        if (QChar::isLowSurrogate(store.at(to)) && QChar::isHighSurrogate(store.at(to - 1)))
            ++to;
        Position end = lastRowStart_(from, to);
        // A stretch that is one row (thousands of units of no width) ends
        // where it was cut.
        if (end <= from)
            end = to;
        if (end >= lineEnd)
            return {from, lineEnd};
        known.push_back({from, end, to});
        if (position < end)
            return {from, end};
        from = end;
    }
}

void LineWindows::edited(const TextStore::Change &change) noexcept
{
    // A window stays right while the text from its line's start to the end
    // of the stretch that found it is as it was: those of lines before the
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
            known.erase(std::find_if(known.begin(), known.end(),
                                     [&change](const Known &window) {
                                         return window.seen > change.at;
                                     }),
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
