// The find-next step over one text, and over a text fed piece by piece.
#include "ratingview/search/find.h"

#include "codes.h"
#include "ratingview/search/units.h"
#include "ratingview/text/linebreaks.h"

#include <algorithm>
#include <utility>

namespace rv {

namespace {

// Pieces are gathered to this many units (or the needle's length, if that is
// more) before a scan, so that feeding many short lines costs one search call
// per block of text, not one per line, and keeping the last needle - 1 units
// of each block costs no more than the block itself.
constexpr std::size_t scanBlock = std::size_t{1} << 14;
// A long piece is searched this many positions at a time (or four needles'
// lengths), so that a search on one thread learns soon that another has
// already found an earlier match.
constexpr std::size_t stopStretch = std::size_t{1} << 21;

} // namespace

std::int64_t findNext(std::u16string_view text, std::u16string_view needle,
                      std::int64_t start) noexcept
{
    if (start < 1)
        start = 1;
    const auto from = static_cast<std::uint64_t>(start - 1);
    if (from >= text.size())
        return 0;
    if (needle.empty())
        return start;
    const std::size_t at = findUnits(text, needle, static_cast<std::size_t>(from));
    return at == std::u16string_view::npos ? 0 : static_cast<std::int64_t>(at) + 1;
}

std::u16string foldLineBreaks(std::u16string_view needle)
{
    std::u16string folded(needle.size(), u'\0');
    bool afterCarriageReturn = false;
    folded.resize(
        rv::foldLineBreaks(needle.data(), needle.size(), folded.data(), afterCarriageReturn));
    return folded;
}

bool PreparedNeedle::codes(std::span<const unsigned char> &codes) const
{
    std::call_once(made_, [this] { coded_ = toCodes(units_, codes_); });
    codes = codes_;
    return coded_;
}

namespace {

// A scanner's own copy of its needle, made ready.
struct OwnedNeedle
{
    explicit OwnedNeedle(std::u16string_view needle) : units(needle), prepared(units) {}
    std::u16string units;
    PreparedNeedle prepared;
};

} // namespace

NextScanner::NextScanner(std::u16string_view needle, std::int64_t start, std::int64_t firstPosition)
    : NextScanner(
          [needle] {
              const auto owned = std::make_shared<const OwnedNeedle>(needle);
              return std::shared_ptr<const PreparedNeedle>(owned, &owned->prepared);
          }(),
          start, firstPosition)
{}

NextScanner::NextScanner(const PreparedNeedle &needle, std::int64_t start,
                         std::int64_t firstPosition)
    : NextScanner(
          std::shared_ptr<const PreparedNeedle>(std::shared_ptr<const PreparedNeedle>(), &needle),
          start, firstPosition)
{}

NextScanner::NextScanner(std::shared_ptr<const PreparedNeedle> needle, std::int64_t start,
                         std::int64_t firstPosition)
    : prepared_(std::move(needle)), needle_(prepared_->units()),
      block_(std::max(scanBlock, needle_.size())),
      gatherBlock_(std::max(scanBlock, 4 * needle_.size())),
      start_(std::max<std::int64_t>(start, 1)),
      bufferPosition_(std::max<std::int64_t>(firstPosition, 1))
{
    buffer_.reserve(scanBlock);
}

void NextScanner::stopWhen(std::function<bool()> stop)
{
    stop_ = std::move(stop);
}

std::int64_t NextScanner::feed(TextRun piece)
{
    if (match_ || stopped_)
        return match_;
    // The last piece's tail is copied only now that more text has come.
    if (!tail_.empty()) {
        gather(tail_);
        tail_ = {};
    }
    const auto size = static_cast<std::int64_t>(piece.size());
    const std::int64_t end = bufferPosition_ + static_cast<std::int64_t>(buffer_.size());
    // Units before the start can never begin a match: skip them unstored.
    if (buffer_.empty() && end + size <= start_) {
        bufferPosition_ = end + size;
        return 0;
    }
    const std::size_t reach = needle_.empty() ? 0 : needle_.size() - 1;
    // Short pieces (the lines of a list) are gathered and searched together,
    // once a block has come in beyond what the last scan kept.
    if (piece.size() < block_) {
        gather(piece);
        return buffer_.size() < gatherBlock_ + reach ? 0 : scanGathered();
    }
    // A long piece is searched where it lies. First a match that begins in
    // what was gathered: it ends within the piece's first needle - 1 units.
    if (!buffer_.empty()) {
        const std::size_t gathered = buffer_.size();
        gather(piece.part(0, reach));
        const std::int64_t early = findInBuffer();
        if (early && static_cast<std::size_t>(early) <= gathered)
            return match_ = bufferPosition_ + early - 1;
        buffer_.clear();
    }
    const std::int64_t local = findInPiece(piece, start_ - end + 1);
    if (local)
        return match_ = end + local - 1;
    // Only the last needle - 1 units can still begin a match once more text
    // arrives; they are kept where they lie.
    const std::size_t keep = std::min(piece.size(), reach);
    tail_ = piece.part(piece.size() - keep);
    bufferPosition_ = end + static_cast<std::int64_t>(piece.size() - keep);
    return 0;
}

std::int64_t NextScanner::finish()
{
    // A tail alone is shorter than the needle.
    return match_ || stopped_ || !tail_.empty() ? match_ : scanGathered();
}

std::int64_t NextScanner::scanGathered()
{
    const std::int64_t local = findInBuffer();
    if (local)
        return match_ = bufferPosition_ + local - 1;
    const std::size_t keep = std::min(buffer_.size(), needle_.empty() ? 0 : needle_.size() - 1);
    const std::size_t drop = buffer_.size() - keep;
    buffer_.erase(0, drop);
    bufferPosition_ += static_cast<std::int64_t>(drop);
    return 0;
}

// findNext() on what was gathered, from the start, by the needle's kept
// factorization.
std::int64_t NextScanner::findInBuffer() const noexcept
{
    const std::int64_t start = std::max<std::int64_t>(start_ - bufferPosition_ + 1, 1);
    const auto from = static_cast<std::size_t>(start - 1);
    if (from >= buffer_.size())
        return 0;
    if (needle_.empty())
        return start;
    const std::size_t at = findUnits(buffer_, needle_, from, prepared_->unitFactors());
    return at == std::u16string_view::npos ? 0 : static_cast<std::int64_t>(at) + 1;
}

// findNext() within one piece, a few million positions at a time so that
// stop_ is asked between them: codes are searched as codes, half the bytes
// of their UTF-16, by the needle's codes; a needle with a character the code
// page lacks cannot lie wholly within them.
std::int64_t NextScanner::findInPiece(TextRun piece, std::int64_t start)
{
    start = std::max<std::int64_t>(start, 1);
    const auto from = static_cast<std::size_t>(start - 1);
    if (from >= piece.size())
        return 0;
    if (needle_.empty())
        return start;
    std::span<const unsigned char> codes;
    if (piece.isCodes() && !prepared_->codes(codes))
        return 0;
    const std::size_t stretch = std::max(stopStretch, 4 * needle_.size());
    for (std::size_t at = from; at < piece.size(); at += stretch) {
        if (at != from && stop_ && stop_()) {
            stopped_ = true;
            return 0;
        }
        // The positions [at, at + stretch) and the needle - 1 units after them.
        const std::size_t window = std::min(piece.size(), at + stretch + needle_.size() - 1);
        const std::size_t found =
            piece.isCodes()
                ? findCodes(piece.codes().first(window), codes, at, prepared_->codeFactors())
                : findUnits(piece.units().substr(0, window), needle_, at, prepared_->unitFactors());
        if (found != std::u16string_view::npos)
            return static_cast<std::int64_t>(found) + 1;
    }
    return 0;
}

void NextScanner::gather(TextRun piece)
{
    if (piece.isCodes())
        appendUnits(buffer_, piece.codes());
    else
        buffer_.append(piece.units());
}

} // namespace rv
