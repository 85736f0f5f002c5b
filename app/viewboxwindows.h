// Where the viewing box cuts a long line into the windows it lays out.

#pragma once

#include "ratingview/text/store.h"

#include <functional>
#include <map>
#include <utility>
#include <vector>

namespace rv {

// Where the viewing box cuts a long line into the windows it lays out one at
// a time, so that their rows are the rows the whole line's layout would have.
//
// Greedy wrapping decides a row from where it starts and the text up to the
// first word that no longer fits; so laid out from a row start of the whole
// line, a stretch of the line gets the whole line's rows, but for its last
// row, which the stretch's end may have cut short. Each window is such a
// stretch less its last row: it starts at a known row start and ends where
// the last row of its stretch starts, itself a row start of the whole line.
// The known row starts are the line's start, the ends of the windows found,
// and two kinds found near a position far into a line without laying out
// what comes before:
// - the start of a word wider than a row that follows a space: no row can
//   hold such a word, so the row before it ends at the space;
// - where rows laid out from every start within one row meet: greedy
//   wrapping is monotone (a row that starts later ends no sooner), so the
//   whole line's rows, which start somewhere within the first row laid out
//   from any position, are held between the rows laid out from that row's
//   two ends; once the rows from each start within it have met the rows
//   from one end or the other, the whole line's rows are those rows from
//   there on. Rows of words of varied widths meet within a few rows; rows of
//   words all of one width may never meet.
// Failing both, a jump lays out the windows before it, each once, up to a
// bound: past it, it starts a row of its own near where it lands. The
// windows found are kept per line, and an edit keeps those whose text it
// did not touch.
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

    // How the box lays out its rows, in positions of the text.
    struct Rows
    {
        // Lays out [from, to) as the box lays out its rows and says where
        // each row starts, the first at `from`.
        std::function<std::vector<Position>(Position from, Position to)> rowStarts;
        // Whether [from, to), laid out alone, is wider than a row by far.
        std::function<bool(Position from, Position to)> widerThanARow;
        // The fewest units that can be wider than a row by far.
        std::function<Position()> fewestWiderThanARow;
    };

    // The units a window is found in: a few rows of the box.
    static constexpr Position units = 4096;

    explicit LineWindows(Rows rows);

    // The window of `line` of `store` that holds `position`, which is on that
    // line; a position where one window ends and the next one starts is in
    // the next. Lays out the unknown windows from the nearest known row
    // start before it, one pass over their units, and reads the units
    // between that row start and `position` once. Allocates (the windows it
    // keeps, 24 bytes each; the units it reads, in pieces of 64 K).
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
        // Where the text that decided `end` ends: the window holds while
        // the text before this is as it was.
        Position seen;
    };

    // A row start of the whole line in (from, to] of a line that ends at
    // `lineEnd`, near `to`, and where the text that makes it one ends; or
    // `from` where none is found.
    std::pair<Position, Position> rowStartNear(const TextStore &store, Position lineEnd,
                                               Position from, Position to) const;
    // The last start of a word wider than a row after a space in
    // (from, to], or `from`.
    Position wideWordBefore(const TextStore &store, Position lineEnd, Position from,
                            Position to) const;
    // A row start of a line of its own choosing at or before `position`, no
    // more than a window before it: after the last space there, else at a
    // window's edge.
    static Position ownRowStart(const TextStore &store, Position lineStart, Position position);
    // Where the rows from every start within the row laid out from `first`
    // meet, before `to`, or -1.
    Position rowsMeet(const TextStore &store, Position first, Position to) const;

    Rows rows_;
    // The windows found, by the start of their line, in order, none over
    // another: runs of windows one after another, each run from a known row
    // start.
    std::map<Position, std::vector<Known>> lines_;
};

} // namespace rv
