#include "ratingview/search/find.h"

#include <algorithm>

namespace rv {

namespace {

// Pieces are gathered to this many units before a scan, so that feeding many
// short lines costs one search call per block of text, not one per line.
constexpr std::size_t scanBlock = std::size_t{1} << 14;

} // namespace

std::int64_t findNext(std::u16string_view text, std::u16string_view needle,
                      std::int64_t start) noexcept
{
    if (start < 1)
        start = 1;
    const auto from = static_cast<std::uint64_t>(start - 1);
    if (from >= text.size())
        return 0;
    const std::size_t at = text.find(needle, static_cast<std::size_t>(from));
    return at == std::u16string_view::npos ? 0 : static_cast<std::int64_t>(at) + 1;
}

NextScanner::NextScanner(std::u16string_view needle, std::int64_t start, std::int64_t firstPosition)
    : needle_(needle), start_(std::max<std::int64_t>(start, 1)),
      bufferPosition_(std::max<std::int64_t>(firstPosition, 1))
{
    buffer_.reserve(scanBlock + needle_.size());
}

std::int64_t NextScanner::feed(std::u16string_view piece)
{
    if (found_)
        return found_;
    // Units before the start can never begin a match: skip them unstored.
    const std::int64_t end = bufferPosition_ + static_cast<std::int64_t>(buffer_.size());
    if (buffer_.empty() && end + static_cast<std::int64_t>(piece.size()) <= start_) {
        bufferPosition_ = end + static_cast<std::int64_t>(piece.size());
        return 0;
    }
    buffer_.append(piece);
    if (buffer_.size() < scanBlock)
        return 0;
    return scan();
}

std::int64_t NextScanner::finish()
{
    if (!found_)
        scan();
    return found_;
}

std::int64_t NextScanner::scan()
{
    const std::int64_t local = findNext(buffer_, needle_, start_ - bufferPosition_ + 1);
    if (local) {
        found_ = bufferPosition_ + local - 1;
        return found_;
    }
    // Keep the tail that could still begin a match once more text arrives,
    // but nothing before the start.
    std::size_t keep = needle_.empty() ? 0 : needle_.size() - 1;
    keep = std::min(keep, buffer_.size());
    const std::size_t drop = buffer_.size() - keep;
    bufferPosition_ += static_cast<std::int64_t>(drop);
    buffer_.erase(0, drop);
    return 0;
}

} // namespace rv
