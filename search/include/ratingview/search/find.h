#pragma once

#include <cstdint>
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
    std::int64_t found_ = 0;
};

} // namespace rv
