#include "ratingview/text/store.h"

#include <algorithm>
#include <cassert>

// First cut: one flat buffer, so that callers can build against the API.
// Every edit copies; the piece table replaces it.

namespace rv {

namespace {

std::u16string folded(std::u16string_view in)
{
    std::u16string out;
    out.reserve(in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
        char16_t c = in[i];
        if (c == u'\r') {
            if (i + 1 < in.size() && in[i + 1] == u'\n')
                ++i;
            c = u'\n';
        }
        out.push_back(c);
    }
    return out;
}

} // namespace

struct TextStore::Impl
{
    struct Edit
    {
        Position at;
        std::u16string removed;
        std::u16string inserted;
    };
    std::u16string text;
    std::vector<Edit> history;
    std::size_t done = 0;
    std::uint64_t revision = 0;
};

TextStore::TextStore() : d_(std::make_unique<Impl>()) {}
TextStore::TextStore(TextStore &&) noexcept = default;
TextStore &TextStore::operator=(TextStore &&) noexcept = default;
TextStore::~TextStore() = default;

TextStore::Change TextStore::adopt(std::u16string list)
{
    const Position old = size();
    d_->text = folded(list);
    d_->history.clear();
    d_->done = 0;
    ++d_->revision;
    return {0, old, size()};
}

TextStore::Position TextStore::size() const noexcept
{
    return static_cast<Position>(d_->text.size());
}

char16_t TextStore::at(Position position) const noexcept
{
    return d_->text[static_cast<std::size_t>(position)];
}

std::u16string TextStore::text(Position from, Position to) const
{
    return d_->text.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from));
}

void TextStore::forEachRun(Position from, Position to,
                           const std::function<bool(std::u16string_view)> &take) const
{
    if (from < to)
        take(std::u16string_view(d_->text).substr(static_cast<std::size_t>(from),
                                                  static_cast<std::size_t>(to - from)));
}

TextStore::Position TextStore::lineCount() const noexcept
{
    return 1 + static_cast<Position>(std::count(d_->text.begin(), d_->text.end(), u'\n'));
}

TextStore::Position TextStore::lineOf(Position position) const noexcept
{
    return static_cast<Position>(
        std::count(d_->text.begin(), d_->text.begin() + position, u'\n'));
}

TextStore::Position TextStore::lineStart(Position line) const noexcept
{
    Position start = 0;
    for (Position i = 0; i < line; ++i)
        start = static_cast<Position>(d_->text.find(u'\n', static_cast<std::size_t>(start))) + 1;
    return start;
}

TextStore::Position TextStore::lineLength(Position line) const noexcept
{
    const Position start = lineStart(line);
    const auto end = d_->text.find(u'\n', static_cast<std::size_t>(start));
    return (end == std::u16string::npos ? size() : static_cast<Position>(end)) - start;
}

TextStore::Change TextStore::replace(Position from, Position to, std::u16string_view with, bool)
{
    std::u16string inserted = folded(with);
    if (from == to && inserted.empty())
        return {from, 0, 0};
    Impl::Edit edit{from, text(from, to), inserted};
    d_->text.replace(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from),
                     inserted);
    d_->history.resize(d_->done);
    d_->history.push_back(std::move(edit));
    ++d_->done;
    ++d_->revision;
    return {from, to - from, static_cast<Position>(inserted.size())};
}

void TextStore::beginStep(Position) noexcept {}
void TextStore::endStep() noexcept {}
void TextStore::breakMerge() noexcept {}

bool TextStore::canUndo() const noexcept
{
    return d_->done > 0;
}

bool TextStore::canRedo() const noexcept
{
    return d_->done < d_->history.size();
}

std::optional<TextStore::Restored> TextStore::undo()
{
    if (!canUndo())
        return std::nullopt;
    const Impl::Edit &e = d_->history[--d_->done];
    d_->text.replace(static_cast<std::size_t>(e.at), e.inserted.size(), e.removed);
    ++d_->revision;
    const Position caret = e.at + static_cast<Position>(e.removed.size());
    return Restored{{e.at, static_cast<Position>(e.inserted.size()),
                     static_cast<Position>(e.removed.size())},
                    caret, caret};
}

std::optional<TextStore::Restored> TextStore::redo()
{
    if (!canRedo())
        return std::nullopt;
    const Impl::Edit &e = d_->history[d_->done++];
    d_->text.replace(static_cast<std::size_t>(e.at), e.removed.size(), e.inserted);
    ++d_->revision;
    const Position caret = e.at + static_cast<Position>(e.inserted.size());
    return Restored{{e.at, static_cast<Position>(e.removed.size()),
                     static_cast<Position>(e.inserted.size())},
                    caret, caret};
}

std::uint64_t TextStore::revision() const noexcept
{
    return d_->revision;
}

std::size_t TextStore::indexBytes() const noexcept
{
    return 0;
}

} // namespace rv
