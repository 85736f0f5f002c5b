#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace rv {

// Returns the 1-based position of the first occurrence of `needle` in `text`
// that begins at or after the 1-based position `start`, or 0 when there is
// none. Exact and case-sensitive, unit by unit. An empty needle is found at
// `start` while that lies within a non-empty text. Never throws, never
// allocates.
std::int64_t findNext(std::u16string_view text, std::u16string_view needle,
                      std::int64_t start) noexcept;

// Returns `needle` with each CR LF and each lone CR made into one LF, the one
// line break the viewing box holds, so that a search text pasted with Windows
// line ends (or old Mac ones) stands for the same lines. Allocates the copy.
std::u16string foldLineBreaks(std::u16string_view needle);

// The same step over a text that arrives piece by piece, so that a caller
// holding a long text in pieces (the lines of a text box) need not join it
// first. Feed the pieces in order, starting with the one that holds position
// `start`; the scan keeps only the last needle length - 1 units between
// pieces, so a match that spans pieces is still found. The result is the one
// findNext() gives on the whole text. Long pieces are searched where they
// lie, not copied.
class NextScanner
{
public:
    // `firstPosition` is the 1-based position in the whole text of the first
    // unit that will be fed (at most `start`). Copies `needle`; allocates.
    NextScanner(std::u16string_view needle, std::int64_t start, std::int64_t firstPosition);

    // Takes the next piece. Returns the 1-based position of the match once
    // one is known, else 0; after a match the scanner is done and ignores
    // further pieces. Allocates only while its small buffer grows.
    std::int64_t feed(std::u16string_view piece);

    // Says the text has ended. Returns the match, or 0 when there is none.
    std::int64_t finish();

private:
    std::int64_t scanGathered();
    void keepTail(std::u16string_view piece, std::int64_t position);

    std::u16string needle_;
    std::int64_t start_;
    std::int64_t bufferPosition_; // 1-based position of buffer_[0]
    std::u16string buffer_;
    std::int64_t match_ = 0; // 1-based position of the match once found, else 0
};

// Calls `take` with the units of the 0-based range [from, to) of a text, in
// order and in runs, until `take` returns true. It must be safe to call from
// several threads at once: the text is only read while a search runs.
using RunReader = std::function<void(std::int64_t from, std::int64_t to,
                                     const std::function<bool(std::u16string_view)> &take)>;

// Returns what findNext() gives on the whole text of `size` units that `read`
// reads, from the 1-based position `start`. A long rest of the text is cut
// into spans searched on several threads at once, since one core cannot read
// memory as fast as several; each span reads needle - 1 units past its end,
// and the earliest match wins, so the result is the one a single scan gives.
// A span is at least `spanUnits` long (the default is worth a thread's
// start). Throws std::bad_alloc; allocates a scanner per span.
inline constexpr std::int64_t defaultSpanUnits = std::int64_t{1} << 22;
std::int64_t findNextInRuns(std::int64_t size, std::u16string_view needle, std::int64_t start,
                            const RunReader &read, std::int64_t spanUnits = defaultSpanUnits);

} // namespace rv
