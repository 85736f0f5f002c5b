// The text store's front: the public calls, each passed to the pieces or the undo history.
#include "ratingview/text/store.h"
#include "ratingview/platform/cp1251.h"

#include "added.h"
#include "pieces.h"
#include "undo.h"

#include <cassert>
#include <string>
#include <system_error>

namespace rv {

struct TextStore::Impl
{
    explicit Impl(Position addedLimit) : addedText(addedLimit) {}

    // Makes `list`, of `length` units, the whole text, with nothing added and
    // no history. Allocates the piece; throws std::bad_alloc before it
    // changes anything.
    Change install(Buffer list, Position length)
    {
        const Position old = text.size();
        text.install(std::move(list), length);
        history.clear();
        addedText.clear();
        ++revision;
        return {0, old, length};
    }

    // Before the pieces and steps, which hold its chunks, so that it outlives them.
    added::Text addedText;
    PieceTable text;
    UndoHistory history;
    std::uint64_t revision = 0;
};

namespace {

// A list the index cannot address, in the words the user is shown.
std::system_error tooLong()
{
    return std::system_error(std::make_error_code(std::errc::value_too_large),
                             "The list was not shown: it has more than the " +
                                 std::to_string(maxBufferUnits) +
                                 " characters the viewing box can hold.");
}

} // namespace

TextStore::TextStore() : TextStore(maxBufferUnits) {}
TextStore::TextStore(Position addedLimit) : d_(std::make_unique<Impl>(addedLimit)) {}
TextStore::TextStore(TextStore &&) noexcept = default;
TextStore &TextStore::operator=(TextStore &&) noexcept = default;
TextStore::~TextStore() = default;

TextStore::Change TextStore::adopt(std::u16string list)
{
    if (static_cast<Position>(list.size()) > maxBufferUnits)
        throw tooLong();
    Buffer kept;
    kept.breaks = foldInPlace(list);
    kept.units = std::move(list);
    const auto length = static_cast<Position>(kept.units.size());
    return d_->install(std::move(kept), length);
}

TextStore::Change TextStore::adopt(ListText list)
{
    assert(list.foldLineBreaks);
    if (static_cast<Position>(list.codes.size()) > maxBufferUnits)
        throw tooLong();
    // The index may have room to spare from growing; give it back when that
    // is worth a copy of the index.
    if (list.breaks.capacity() - list.breaks.size() > list.breaks.size() / 4 + 1024)
        list.breaks.shrink_to_fit();
    Buffer kept;
    kept.breaks = std::move(list.breaks);
    kept.codes = std::move(list.codes);
    kept.narrow = true;
    const auto length = static_cast<Position>(kept.codes.size());
    return d_->install(std::move(kept), length);
}

TextStore::Position TextStore::size() const noexcept
{
    return d_->text.size();
}

char16_t TextStore::at(Position position) const noexcept
{
    assert(position >= 0 && position < size());
    return d_->text.at(position);
}

std::u16string TextStore::text(Position from, Position to) const
{
    std::u16string out;
    out.reserve(static_cast<std::size_t>(to - from));
    forEachRun(from, to, [&](std::u16string_view run) {
        out.append(run);
        return false;
    });
    return out;
}

void TextStore::forEachStoredRun(Position from, Position to,
                                 const std::function<bool(const StoredRun &)> &take) const
{
    assert(0 <= from && from <= to && to <= size());
    d_->text.forEachStoredRun(from, to, take);
}

void TextStore::forEachRun(Position from, Position to,
                           const std::function<bool(std::u16string_view)> &take) const
{
    // Codes are widened in blocks that stay in the first level of cache.
    constexpr std::size_t block = 2048;
    char16_t wide[block];
    forEachStoredRun(from, to, [&](const StoredRun &run) {
        if (run.units)
            return take(std::u16string_view(run.units, run.size));
        for (std::size_t done = 0; done < run.size;) {
            const std::size_t n = std::min(block, run.size - done);
            for (std::size_t k = 0; k < n; ++k)
                wide[k] = fromCp1251(run.codes[done + k]);
            if (take(std::u16string_view(wide, n)))
                return true;
            done += n;
        }
        return false;
    });
}

TextStore::Position TextStore::lineCount() const noexcept
{
    return d_->text.totalBreaks() + 1;
}

TextStore::Position TextStore::lineOf(Position position) const noexcept
{
    assert(0 <= position && position <= size());
    return d_->text.lineOf(position);
}

TextStore::Position TextStore::lineStart(Position line) const noexcept
{
    assert(0 <= line && line < lineCount());
    return d_->text.lineStart(line);
}

TextStore::Position TextStore::lineLength(Position line) const noexcept
{
    const Position start = lineStart(line);
    const Position end = line + 1 < lineCount() ? lineStart(line + 1) - 1 : size();
    return end - start;
}

namespace {

// The piece of a run of added units.
Piece pieceOf(const added::Run &run)
{
    Piece piece;
    piece.start = run.start;
    piece.length = run.length;
    piece.firstBreak = run.firstBreak;
    piece.breaks = run.breaks;
    piece.chunk = run.chunk;
    return piece;
}

} // namespace

TextStore::Change TextStore::replace(Position from, Position to, std::u16string_view with,
                                     bool merge)
{
    assert(0 <= from && from <= to && to <= size());
    Impl &d = *d_;
    if (from == to && with.empty())
        return {from, 0, 0};
    // The added units first: a failure here has changed nothing.
    const added::Text::Mark mark = d.addedText.mark();
    const added::Run run = d.addedText.append(with);
    UndoHistory::Entry entry =
        d.history.place(d.text, from, to, pieceOf(run), run.tail, merge, mark, d.revision);
    // Every allocation before the splice, so that nothing is recorded when
    // one fails and nothing can fail once the text has changed.
    try {
        d.history.prepare(entry, d.text);
        d.text.splice(from, to - from, entry.edit.inserted, &entry.edit.removed);
    } catch (...) {
        d.history.abandon(entry);
        d.addedText.rewind(mark);
        throw;
    }
    // Nothing below allocates.
    d.history.record(entry);
    ++d.revision;
    return {from, to - from, run.length};
}

void TextStore::beginStep(Position caret) noexcept
{
    d_->history.beginGroup(caret);
}

void TextStore::endStep() noexcept
{
    d_->history.endGroup();
}

void TextStore::breakMerge() noexcept
{
    d_->history.mergeBroken = true;
}

bool TextStore::canUndo() const noexcept
{
    return d_->history.canUndo();
}

bool TextStore::canRedo() const noexcept
{
    return d_->history.canRedo();
}

std::optional<TextStore::Restored> TextStore::undo()
{
    auto restored = d_->history.undo(d_->text);
    if (restored)
        ++d_->revision;
    return restored;
}

std::optional<TextStore::Restored> TextStore::redo()
{
    auto restored = d_->history.redo(d_->text);
    if (restored)
        ++d_->revision;
    return restored;
}

std::optional<TextStore::Change> TextStore::cancelStep() noexcept
{
    return d_->history.cancel(d_->text, d_->addedText, d_->revision);
}

std::uint64_t TextStore::revision() const noexcept
{
    return d_->revision;
}

TextStore::Position TextStore::addedUnits() const noexcept
{
    return d_->addedText.held();
}

std::size_t TextStore::indexBytes() const noexcept
{
    const Impl &d = *d_;
    return d.text.original.breaks.capacity() * sizeof(Offset) +
           d.text.pieces.capacity() * sizeof(Piece) + d.history.bytes();
}

} // namespace rv
