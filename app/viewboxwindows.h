#pragma once

#include "ratingview/text/store.h"

#include <functional>
#include <map>
#include <vector>

namespace rv {

// Where the viewing box cuts a long line into the windows it lays out one at
// a time, so that their rows are the rows the whole line's layout would have.
//
// Greedy wrapping decides a row from where it starts and the text up to the
// first word that no longer fits; so laid out from a row start of the whole
// line, a stretch of the line gets the whole line's rows, but for its last
// row, which the stretch's end may have cut short. Each window is such a
// stretch less its last row: it starts at the line's start or where the
// window before it ends, and ends where the last row of its stretch starts,
// itself a row start of the whole line. Finding a window lays out the
// windows before it that are not known yet, each once; the windows found are
// kept per line, and an edit keeps those whose text it did not touch.
class LineWindows
{
public:
    using Position = TextStore::Position;

    // [start, end) of the text; `end` is the start of the window after it,
    // or the end of the line for its last window.
    struct Window
    {
        Position start = 0;
        Position end = 0;
    };

    // Lays out [from, to) of the text as the box lays out its rows and says
    // where its last row starts (`from` when it has one row).
    using LastRowStart = std::function<Position(Position from, Position to)>;

    // The units a window is found in: a few rows of the box.
    static constexpr Position units = 4096;

    explicit LineWindows(LastRowStart lastRowStart);

    // The window of `line` of `store` that holds `position`, which is on that
    // line; a position where one window ends and the next one starts is in
    // the next. Lays out the unknown windows before it, one pass over their
    // units. Allocates (the windows it keeps, 24 bytes each).
    Window at(const TextStore &store, Position line, Position position);

    // After `change` of the text: keeps the windows whose text it left as it
    // was (moved with it), forgets the rest. Never throws.
    void edited(const TextStore::Change &change) noexcept;

    // After a change of the font, the width or the direction of the rows:
    // forgets every window. Never throws.
    void forget() noexcept;

private:
    struct Known
    {
        Position start;
        Position end;
        Position seen; // the end of the stretch laid out to find `end`
    };

    LastRowStart lastRowStart_;
    // The windows found, by the start of their line: from its start on, one
    // after another, each `end` the next `start`.
    std::map<Position, std::vector<Known>> lines_;
};

} // namespace rv
