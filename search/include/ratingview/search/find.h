#pragma once

#include "ratingview/search/runs.h"
#include "ratingview/search/units.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace rv {

// Returns the 1-based position of the first occurrence of `needle` in `text`
// that begins at or after the 1-based position `start`, or 0 when there is
// none. Exact and case-sensitive, unit by unit. An empty needle is found at
// `start` while that lies within a non-empty text. Linear in the text after
// `start`, whatever the text and needle hold. Never throws, never allocates.
std::int64_t findNext(std::u16string_view text, std::u16string_view needle,
                      std::int64_t start) noexcept;

// Returns `needle` with each CR LF and each lone CR made into one LF, the one
// line break the viewing box holds, so that a search text pasted with Windows
// line ends (or old Mac ones) stands for the same lines. Allocates the copy.
std::u16string foldLineBreaks(std::u16string_view needle);

// A needle made ready once for all the scanners of one search, on whatever
// threads they run: its units, not copied (they must outlive it), and its
// codes, made once at the first run of codes any scanner meets.
class PreparedNeedle
{
public:
    explicit PreparedNeedle(std::u16string_view needle) noexcept : units_(needle) {}
    PreparedNeedle(const PreparedNeedle &) = delete;
    PreparedNeedle &operator=(const PreparedNeedle &) = delete;

    std::u16string_view units() const noexcept { return units_; }
    // The needle in codes; false where a character of it has no code (then
    // it cannot lie wholly within codes). Allocates once; safe to call from
    // several threads at once.
    bool codes(std::span<const unsigned char> &codes) const;
    // The two-way search's factorizations of the units and of the codes,
    // made where a search first needs them.
    NeedleFactors &unitFactors() const noexcept { return unitFactors_; }
    NeedleFactors &codeFactors() const noexcept { return codeFactors_; }

private:
    std::u16string_view units_;
    mutable std::once_flag made_;
    mutable std::vector<unsigned char> codes_;
    mutable bool coded_ = false;
    mutable NeedleFactors unitFactors_;
    mutable NeedleFactors codeFactors_;
};

// The same step over a text that arrives piece by piece, so that a caller
// holding a long text in pieces (the lines of a text box, the runs of a
// store) need not join it first. Feed the pieces in order, starting with the
// one that holds position `start`; pieces of UTF-16 units and of one-byte
// codes may follow each other (see TextRun), and each must stay readable
// until the next is fed or the scan finishes. The scan keeps only the last
// needle length - 1 units between pieces, so a match that spans pieces is
// still found. The result is the one findNext() gives on the whole text in
// UTF-16. Pieces at least a scan (and the needle) long are searched where
// they lie, not copied; shorter ones are gathered until they are, so that
// however many pieces come, the scan stays linear in what it is fed.
class NextScanner
{
public:
    // `firstPosition` is the 1-based position in the whole text of the first
    // unit that will be fed (at most `start`). Copies `needle`; allocates.
    NextScanner(std::u16string_view needle, std::int64_t start, std::int64_t firstPosition);
    // The same with a needle made ready for several scanners, which must
    // outlive this one; nothing of it is copied.
    NextScanner(const PreparedNeedle &needle, std::int64_t start, std::int64_t firstPosition);

    // Takes the next piece. Returns the 1-based position of the match once
    // one is known, else 0; after a match the scanner is done and ignores
    // further pieces. Allocates while its buffer grows, and the needle's
    // codes at the first piece of codes.
    std::int64_t feed(TextRun piece);

    // Says the text has ended. Returns the match, or 0 when there is none.
    std::int64_t finish();

    // Has the scan ask `stop` now and then within a long piece (each few
    // million units), and give up once it says true: the scanner then
    // ignores further pieces, and what it returns means nothing.
    void stopWhen(std::function<bool()> stop);

private:
    NextScanner(std::shared_ptr<const PreparedNeedle> needle, std::int64_t start,
                std::int64_t firstPosition);
    std::int64_t scanGathered();
    std::int64_t findInBuffer() const noexcept;
    std::int64_t findInPiece(TextRun piece, std::int64_t start);
    void gather(TextRun piece);

    std::shared_ptr<const PreparedNeedle> prepared_; // owns the needle's copy, if this made it
    std::u16string_view needle_;
    std::size_t block_;       // a piece this long is searched where it lies
    std::size_t gatherBlock_; // short pieces are gathered to this many units beyond what is kept
    std::int64_t start_;
    std::int64_t bufferPosition_; // 1-based position of buffer_[0], or of tail_
    std::u16string buffer_;
    TextRun tail_; // the last units of a long piece, read where they lie, while buffer_ is empty
    std::function<bool()> stop_;
    bool stopped_ = false;
    std::int64_t match_ = 0; // 1-based position of the match once found, else 0
};

// The first match of `needle` that begins at one of the 1-based positions
// [start, last] of the text of `size` units that `read` reads, or 0 when
// none does: findNextInTextRuns() for one stretch of the text, on this
// thread, for a caller that searches a long text a stretch at a time. Reads
// needle - 1 units past `last`, no more. Throws std::bad_alloc; allocates a
// scanner.
std::int64_t findNextInStretch(std::int64_t size, const PreparedNeedle &needle, std::int64_t start,
                               std::int64_t last, const TextRunReader &read);

// Calls `take` with the units of the 0-based range [from, to) of a text, in
// order and in runs, until `take` returns true. It must be safe to call from
// several threads at once: the text is only read while a search runs.
using RunReader = std::function<void(std::int64_t from, std::int64_t to,
                                     const std::function<bool(std::u16string_view)> &take)>;

// findNextInTextRuns() over a text read in UTF-16 runs alone.
std::int64_t findNextInRuns(std::int64_t size, std::u16string_view needle, std::int64_t start,
                            const RunReader &read, std::int64_t spanUnits = defaultSpanUnits);

} // namespace rv
