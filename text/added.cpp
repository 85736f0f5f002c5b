// What the user adds to the text store: chunks of added units and their writer.
#include "added.h"

#include "ratingview/text/linebreaks.h"

#include <algorithm>
#include <string>
#include <system_error>

namespace rv::added {

namespace {

// Typing and small pastes share chunks of this many units (32 KiB), so that
// a keystroke costs no allocation and a chunk kept alive by one unit of it
// holds little; a larger paste has a chunk of its own, given back whole.
constexpr std::size_t sharedChunkUnits = std::size_t{1} << 14;

} // namespace

Chunk::Chunk(std::size_t capacity, Position address, Position &held)
    : units_(std::make_unique_for_overwrite<char16_t[]>(capacity)), capacity_(capacity),
      address_(address), held_(held)
{}

Chunk::~Chunk()
{
    held_ -= static_cast<Position>(size_);
}

Run Text::append(std::u16string_view in)
{
    if (held_ + static_cast<Position>(in.size()) > limit_)
        throw std::system_error(std::make_error_code(std::errc::value_too_large),
                                "The edit was not made: the text typed and pasted into the list, "
                                "with what undo keeps of it, would pass the " +
                                    std::to_string(limit_) +
                                    " characters the viewing box can hold.");
    if (in.empty())
        return {};
    // The newest chunk only when the new chunk is whole: a failure leaves it.
    std::shared_ptr<Chunk> target = newest_;
    if (!target || target->capacity_ - target->size_ < in.size())
        target = std::make_shared<Chunk>(std::max(in.size(), sharedChunkUnits), next_, held_);
    Chunk &chunk = *target;
    const std::size_t start = chunk.size_;
    const std::size_t firstBreak = chunk.breaks_.size();
    // One pass, each unit written once into room that is already there; only
    // a line break's offset may allocate.
    std::size_t w = start;
    try {
        bool afterCarriageReturn = false;
        w += foldLineBreaks(in.data(), in.size(), chunk.units_.get() + start, afterCarriageReturn,
                            chunk.breaks_, static_cast<Offset>(start));
    } catch (...) {
        chunk.breaks_.resize(firstBreak);
        throw;
    }
    chunk.size_ = w;
    const auto length = static_cast<Position>(w - start);
    held_ += length;
    next_ += length;
    Run run;
    run.start = static_cast<Position>(start);
    run.length = length;
    run.firstBreak = static_cast<Position>(firstBreak);
    run.breaks = static_cast<Position>(chunk.breaks_.size() - firstBreak);
    run.tail = run.breaks == 0 ? length : static_cast<Position>(w - 1 - chunk.breaks_.back());
    newest_ = std::move(target);
    run.chunk = newest_;
    return run;
}

Text::Mark Text::mark() const noexcept
{
    if (!newest_)
        return {nullptr, 0, 0, next_};
    return {newest_, newest_->size_, newest_->breaks_.size(), next_};
}

void Text::rewind(const Mark &mark) noexcept
{
    newest_ = mark.newest;
    next_ = mark.next;
    if (!newest_)
        return;
    held_ -= static_cast<Position>(newest_->size_ - mark.size);
    newest_->size_ = mark.size;
    newest_->breaks_.resize(mark.breaks);
}

void Text::clear() noexcept
{
    newest_.reset();
    next_ = 0;
}

} // namespace rv::added
