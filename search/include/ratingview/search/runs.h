#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

namespace rv {

// One run of a text as it is stored: one-byte Windows-1251 codes (the list as
// the base reader made it, each code one character and one unit) or UTF-16
// units (typed and pasted text). A view: the units stay where they are.
class TextRun
{
public:
    constexpr TextRun() noexcept = default;
    constexpr TextRun(std::u16string_view units) noexcept // NOLINT: a view of either kind
        : units_(units.data()), size_(units.size())
    {}
    constexpr TextRun(std::span<const unsigned char> codes) noexcept // NOLINT
        : codes_(codes.data()), size_(codes.size())
    {}

    constexpr bool isCodes() const noexcept { return codes_ != nullptr; }
    constexpr std::size_t size() const noexcept { return size_; }
    constexpr bool empty() const noexcept { return size_ == 0; }
    // The run's units; precondition !isCodes().
    constexpr std::u16string_view units() const noexcept { return {units_, size_}; }
    // The run's codes; precondition isCodes().
    constexpr std::span<const unsigned char> codes() const noexcept { return {codes_, size_}; }
    // The units [at, at + count) of the run, clamped to it, of the same kind.
    constexpr TextRun part(std::size_t at, std::size_t count = SIZE_MAX) const noexcept
    {
        at = at < size_ ? at : size_;
        count = count < size_ - at ? count : size_ - at;
        return isCodes() ? TextRun(std::span(codes_ + at, count))
                         : TextRun(std::u16string_view(units_ + at, count));
    }

private:
    const char16_t *units_ = nullptr;
    const unsigned char *codes_ = nullptr;
    std::size_t size_ = 0;
};

// Calls `take` with the runs of the 0-based range [from, to) of a text, in
// order, until `take` returns true; runs of both kinds may follow each other.
// It must be safe to call from several threads at once: the text is only
// read while a search runs.
using TextRunReader = std::function<void(std::int64_t from, std::int64_t to,
                                         const std::function<bool(TextRun)> &take)>;

// A span searched on a thread of its own is at least this long (worth a
// thread's start).
inline constexpr std::int64_t defaultSpanUnits = std::int64_t{1} << 22;

// Returns the 1-based position of the first occurrence of `needle` at or
// after the 1-based position `start` in the text of `size` units that `read`
// reads, or 0 when there is none: exact and case-sensitive, unit by unit, as
// findNext() on the whole text in UTF-16 gives. A code matches a needle
// character only where the code page gives that character for it; a match
// may span runs of either kind. A long rest of the text is cut into spans
// searched on several threads at once, since one core cannot read memory as
// fast as several; each span reads needle - 1 units past its end and is at
// least the needle long, so no text is read more than about twice; the
// earliest match wins. Linear in the units searched whatever the text and
// needle hold. Throws std::bad_alloc; allocates a scanner per span.
std::int64_t findNextInTextRuns(std::int64_t size, std::u16string_view needle, std::int64_t start,
                                const TextRunReader &read,
                                std::int64_t spanUnits = defaultSpanUnits);

} // namespace rv
