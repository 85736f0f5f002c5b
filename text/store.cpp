#include "ratingview/text/store.h"

#include "ratingview/platform/cp1251.h"

#include "added.h"

#include <algorithm>
#include <cassert>
#include <limits>
#include <system_error>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace rv {

namespace {

using Position = TextStore::Position;
using added::Offset; // offsets into a buffer; a buffer holds at most 4 Gi units

constexpr Position maxBufferUnits = std::numeric_limits<Offset>::max();

// The adopted list: its units, never changed where they stand, and the
// offsets of its line breaks, ascending.
struct Buffer
{
    std::u16string units;
    CodeBuffer codes; // an adopted list's one-byte codes, in place of units
    bool narrow = false;
    std::vector<Offset> breaks;
};

// A run of the list or of a chunk of added text, with the totals of the
// pieces up to it, so that a position or a line is found by binary search
// over the pieces.
struct Piece
{
    Position start = 0;      // offset in its buffer
    Position length = 0;     // units
    Position firstBreak = 0; // index in the buffer's breaks of its first break
    Position breaks = 0;     // line breaks in it
    Position end = 0;        // units of the text through this piece
    Position breakEnd = 0;   // line breaks of the text through this piece
    // The chunk of added text it is a run of, kept alive by it; none: the list.
    std::shared_ptr<const added::Chunk> chunk;
};

// Folds the line breaks of `list` in place and returns the offsets of the
// breaks; shortens `list` by the LFs that followed a CR.
std::vector<Offset> foldInPlace(std::u16string &list)
{
    std::vector<Offset> breaks;
    char16_t *const p = list.data();
    const std::size_t n = list.size();
    std::size_t r = 0; // read
    std::size_t w = 0; // write; behind r once a CR LF has been folded
    // One unit the slow way: a break, or a unit moved down behind a CR LF.
    auto step = [&] {
        char16_t c = p[r++];
        if (c == u'\r') {
            c = u'\n';
            if (r < n && p[r] == u'\n')
                ++r;
        }
        if (c == u'\n')
            breaks.push_back(static_cast<Offset>(w));
        p[w++] = c;
    };
#if defined(__SSE2__)
    // Eight units a compare; a block without CR or LF (most of a list: a line
    // is some 80 units) is only read, or moved down with one store once a
    // CR LF has shortened the text. So the pass runs at memory speed.
    const __m128i lf = _mm_set1_epi16(u'\n');
    const __m128i cr = _mm_set1_epi16(u'\r');
    while (r + 8 <= n) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + r));
        const int mask =
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(v, lf), _mm_cmpeq_epi16(v, cr)));
        if (mask == 0) {
            if (w != r)
                _mm_storeu_si128(reinterpret_cast<__m128i *>(p + w), v);
            r += 8;
            w += 8;
            continue;
        }
        // Move the units before the first CR or LF down, then that one the
        // slow way, and go on from just after it.
        const std::size_t before =
            static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask))) / 2;
        if (w != r)
            for (std::size_t i = 0; i < before; ++i)
                p[w + i] = p[r + i];
        r += before;
        w += before;
        step();
    }
#endif
    while (r < n)
        step();
    list.resize(w);
    // Growth by doubling may leave up to half the index unused; give it back
    // when that is worth a copy of the index.
    if (breaks.capacity() - breaks.size() > breaks.size() / 4 + 1024)
        breaks.shrink_to_fit();
    return breaks;
}

// Makes room in `v` for `more` elements, growing it by at least half so
// that a run of small edits does not copy it each time. May throw
// std::bad_alloc.
template <typename V>
void makeRoom(V &v, std::size_t more)
{
    if (v.size() + more > v.capacity())
        v.reserve(std::max(v.size() + more, v.capacity() + v.capacity() / 2));
}

} // namespace

struct TextStore::Impl
{
    // Makes `list`, of `length` units, the whole text, with nothing added and
    // no history. Allocates the piece; throws std::bad_alloc before it
    // changes anything.
    Change install(Buffer list, Position length)
    {
        const Position old = size();
        Piece whole;
        whole.length = length;
        whole.breaks = static_cast<Position>(list.breaks.size());
        whole.end = whole.length;
        whole.breakEnd = whole.breaks;
        std::vector<Piece> adopted;
        if (whole.length > 0)
            adopted.push_back(whole);
        // Nothing below throws: the store is either the old one or the new one.
        pieces = std::move(adopted);
        original = std::move(list);
        // The toolkit's document stores a list's line breaks after its text, so
        // what is typed later never continues the list's last line there.
        addedBase = whole.length + whole.breaks;
        steps.clear();
        group = {};
        addedText.clear();
        done = 0;
        depth = 0;
        stepOpen = false;
        mergeBroken = false;
        ++revision;
        return {0, old, whole.length};
    }

    // What the last command of a step was, for merging the next keystroke
    // into it the way the toolkit's document merges its commands.
    enum class Kind : std::uint8_t { none, inserted, removed };
    struct Last
    {
        Kind kind = Kind::none;
        Position pos = 0;
        Position length = 0;
        Position address = 0; // where its units are stored, in one address space
    };
    // One replace: at `at`, the pieces `removed` gave way to `inserted`.
    struct Edit
    {
        Position at = 0;
        Position removedLength = 0;
        Position insertedLength = 0;
        Position insertedBreaks = 0;
        Position insertedTail = 0; // units after the last inserted break
        std::vector<Piece> removed;
        std::vector<Piece> inserted;
    };
    struct Step
    {
        std::vector<Edit> edits;
        Position caret = -1;  // caret before a step begun with one
        Position firstAt = 0; // where its first edit was made
        bool single = true;   // one keystroke's command (not a block)
        Last last;
    };

    // What an open group's first edit found, for taking the group back.
    struct GroupStart
    {
        added::Text::Mark added;
        bool mergeBroken = false;
        std::uint64_t revision = 0;
        Position room = 0; // pieces that taking the group's edits back may add
    };

    explicit Impl(Position addedLimit) : addedText(addedLimit) {}

    // Before the pieces and steps, which hold its chunks, so that it outlives them.
    added::Text addedText;
    Buffer original;
    std::vector<Piece> pieces;
    // The history: steps [0, done) undo; the rest redo, dropped once an edit
    // outside a group, or a group that edited, is done.
    std::vector<Step> steps;
    std::size_t done = 0;  // steps that undo can take back
    int depth = 0;         // open beginStep()s
    bool stepOpen = false; // the open group has its step on top
    Position groupCaret = -1;
    GroupStart group;
    bool mergeBroken = false;
    Position addedBase = 0; // address of the first added unit
    std::uint64_t revision = 0;

    Position size() const { return pieces.empty() ? 0 : pieces.back().end; }
    Position totalBreaks() const { return pieces.empty() ? 0 : pieces.back().breakEnd; }
    const std::vector<Offset> &breaksOf(const Piece &p) const
    {
        return p.chunk ? p.chunk->breaks() : original.breaks;
    }

    Position address(const Piece &p, Position offsetInPiece) const
    {
        return (p.chunk ? addedBase + p.chunk->address() : 0) + p.start + offsetInPiece;
    }

    // Index of the piece that holds `position`; pieces.size() at the end.
    std::size_t pieceAt(Position position) const
    {
        return static_cast<std::size_t>(
            std::upper_bound(pieces.begin(), pieces.end(), position,
                             [](Position v, const Piece &p) { return v < p.end; }) -
            pieces.begin());
    }

    // Breaks of piece `p` before its unit `offset`.
    Position breaksBefore(const Piece &p, Position offset) const
    {
        const auto &b = breaksOf(p);
        const auto first = b.begin() + p.firstBreak;
        return std::lower_bound(first, first + p.breaks, static_cast<Offset>(p.start + offset),
                                [](Offset a, Offset v) { return a < v; }) -
               first;
    }

    // Cuts the piece at `index` before its unit `offset` (0 < offset < length).
    void split(std::size_t index, Position offset)
    {
        Piece left = pieces[index];
        Piece right = left;
        const Position k = breaksBefore(left, offset);
        left.length = offset;
        left.breaks = k;
        left.end -= right.length - offset;
        left.breakEnd -= right.breaks - k;
        right.start += offset;
        right.length -= offset;
        right.firstBreak += k;
        right.breaks -= k;
        pieces[index] = left;
        pieces.insert(pieces.begin() + static_cast<std::ptrdiff_t>(index) + 1, right);
    }

    // Makes a piece boundary at `position`; returns the index of the piece
    // that starts there (pieces.size() at the end).
    std::size_t boundaryAt(Position position)
    {
        const std::size_t i = pieceAt(position);
        if (i == pieces.size())
            return i;
        const Position pieceStart = pieces[i].end - pieces[i].length;
        if (pieceStart == position)
            return i;
        split(i, position - pieceStart);
        return i + 1;
    }

    static bool joinable(const Piece &a, const Piece &b)
    {
        return a.chunk == b.chunk && a.start + a.length == b.start;
    }

    // Joins the pieces at `index` - 1 and `index` when they continue each
    // other in one buffer; returns whether it did.
    bool joinAt(std::size_t index)
    {
        if (index == 0 || index >= pieces.size() || !joinable(pieces[index - 1], pieces[index]))
            return false;
        pieces[index - 1].length += pieces[index].length;
        pieces[index - 1].breaks += pieces[index].breaks;
        pieces.erase(pieces.begin() + static_cast<std::ptrdiff_t>(index));
        return true;
    }

    void sumFrom(std::size_t index)
    {
        Position end = index == 0 ? 0 : pieces[index - 1].end;
        Position breakEnd = index == 0 ? 0 : pieces[index - 1].breakEnd;
        for (std::size_t i = index; i < pieces.size(); ++i) {
            end += pieces[i].length;
            breakEnd += pieces[i].breaks;
            pieces[i].end = end;
            pieces[i].breakEnd = breakEnd;
        }
    }

    // Replaces the units [at, at + length) by the pieces `with` and puts the
    // pieces it took out into `removed` when given. Costs the pieces, never
    // the units. Throws only std::bad_alloc, before it changes the text, and
    // not at all when the pieces have room for with.size() + 2 more and
    // `removed` for what it takes.
    void splice(Position at, Position length, const std::vector<Piece> &with,
                std::vector<Piece> *removed)
    {
        makeRoom(pieces, with.size() + 2);
        // Typing: the new units continue the piece before them in the added
        // buffer, so that piece grows and no piece moves.
        if (length == 0 && with.size() == 1) {
            const std::size_t i = pieceAt(at);
            if (i > 0 && pieces[i - 1].end == at && joinable(pieces[i - 1], with.front())) {
                if (removed)
                    removed->clear();
                pieces[i - 1].length += with.front().length;
                pieces[i - 1].breaks += with.front().breaks;
                sumFrom(i - 1);
                return;
            }
        }
        const std::size_t first = boundaryAt(at);
        const std::size_t last = boundaryAt(at + length);
        if (removed)
            removed->assign(pieces.begin() + static_cast<std::ptrdiff_t>(first),
                            pieces.begin() + static_cast<std::ptrdiff_t>(last));
        pieces.erase(pieces.begin() + static_cast<std::ptrdiff_t>(first),
                     pieces.begin() + static_cast<std::ptrdiff_t>(last));
        pieces.insert(pieces.begin() + static_cast<std::ptrdiff_t>(first), with.begin(),
                      with.end());
        // Join at the far end first, so that the near index stays valid.
        joinAt(first + with.size());
        joinAt(first);
        sumFrom(first > 0 ? first - 1 : 0);
    }

    // Room for the splices of a whole step, so that undo and redo never
    // stop half-way.
    void reserveFor(const Step &step)
    {
        std::size_t more = 0;
        for (const Edit &e : step.edits)
            more += std::max(e.removed.size(), e.inserted.size()) + 2;
        makeRoom(pieces, more);
    }

    static void appendPieces(std::vector<Piece> &to, const std::vector<Piece> &more)
    {
        for (const Piece &p : more) {
            if (!to.empty() && joinable(to.back(), p)) {
                to.back().length += p.length;
                to.back().breaks += p.breaks;
            } else {
                to.push_back(p);
            }
        }
    }

    // Drops what redo had; what only it referred to is given back.
    void clearRedo() noexcept
    {
        steps.erase(steps.begin() + static_cast<std::ptrdiff_t>(done), steps.end());
    }

    // Ends an open group; the redo it kept while it edited goes now.
    void closeGroup() noexcept
    {
        if (depth > 0 && stepOpen)
            clearRedo();
        group = {};
        depth = 0;
        stepOpen = false;
    }
};

TextStore::TextStore() : TextStore(maxBufferUnits) {}
TextStore::TextStore(Position addedLimit) : d_(std::make_unique<Impl>(addedLimit)) {}
TextStore::TextStore(TextStore &&) noexcept = default;
TextStore &TextStore::operator=(TextStore &&) noexcept = default;
TextStore::~TextStore() = default;

TextStore::Change TextStore::adopt(std::u16string list)
{
    if (static_cast<Position>(list.size()) > maxBufferUnits)
        throw std::system_error(std::make_error_code(std::errc::value_too_large),
                                "TextStore::adopt: the list is too long");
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
        throw std::system_error(std::make_error_code(std::errc::value_too_large),
                                "TextStore::adopt: the list is too long");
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
    return d_->size();
}

char16_t TextStore::at(Position position) const noexcept
{
    assert(position >= 0 && position < size());
    const Impl &d = *d_;
    const Piece &p = d.pieces[d.pieceAt(position)];
    const Buffer &b = d.original;
    const auto i = static_cast<std::size_t>(p.start + position - (p.end - p.length));
    if (p.chunk)
        return p.chunk->units()[i];
    return b.narrow ? fromCp1251(b.codes.data()[i]) : b.units[i];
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
    const Impl &d = *d_;
    for (std::size_t i = d.pieceAt(from); i < d.pieces.size() && from < to; ++i) {
        const Piece &p = d.pieces[i];
        const Position pieceStart = p.end - p.length;
        const Position begin = from - pieceStart;
        const Position end = std::min(to, p.end) - pieceStart;
        const Buffer &b = d.original;
        const auto at = static_cast<std::size_t>(p.start + begin);
        StoredRun run;
        run.size = static_cast<std::size_t>(end - begin);
        if (p.chunk)
            run.units = p.chunk->units() + at;
        else if (b.narrow)
            run.codes = b.codes.data() + at;
        else
            run.units = b.units.data() + at;
        if (take(run))
            return;
        from = pieceStart + end;
    }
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
    return d_->totalBreaks() + 1;
}

TextStore::Position TextStore::lineOf(Position position) const noexcept
{
    assert(0 <= position && position <= size());
    const Impl &d = *d_;
    const std::size_t i = d.pieceAt(position);
    if (i == d.pieces.size())
        return d.totalBreaks();
    const Piece &p = d.pieces[i];
    return p.breakEnd - p.breaks + d.breaksBefore(p, position - (p.end - p.length));
}

TextStore::Position TextStore::lineStart(Position line) const noexcept
{
    assert(0 <= line && line < lineCount());
    if (line == 0)
        return 0;
    const Impl &d = *d_;
    // The piece that holds the break which ends line - 1.
    const auto it = std::lower_bound(d.pieces.begin(), d.pieces.end(), line,
                                     [](const Piece &p, Position v) { return p.breakEnd < v; });
    const Position k = line - (it->breakEnd - it->breaks) - 1;
    const Position offset =
        d.breaksOf(*it)[static_cast<std::size_t>(it->firstBreak + k)] - it->start;
    return it->end - it->length + offset + 1;
}

TextStore::Position TextStore::lineLength(Position line) const noexcept
{
    const Position start = lineStart(line);
    const Position end = line + 1 < lineCount() ? lineStart(line + 1) - 1 : size();
    return end - start;
}

TextStore::Change TextStore::replace(Position from, Position to, std::u16string_view with,
                                     bool merge)
{
    assert(0 <= from && from <= to && to <= size());
    Impl &d = *d_;
    if (from == to && with.empty())
        return {from, 0, 0};

    // The command as the toolkit's document would record it, for merging.
    Impl::Last command;
    bool notOneCommand = false; // removes a line break, or units of several pieces
    if (from < to) {
        const std::size_t i = d.pieceAt(from);
        const Piece &p = d.pieces[i];
        const Position offset = from - (p.end - p.length);
        const Position breaks =
            d.breaksBefore(p, std::min(p.length, offset + (to - from))) - d.breaksBefore(p, offset);
        notOneCommand = breaks > 0 || to > p.end;
        if (!notOneCommand)
            command = {Impl::Kind::removed, from, to - from, d.address(p, offset)};
    }

    // The added units first: a failure here has changed nothing.
    const added::Text::Mark mark = d.addedText.mark();
    const added::Run run = d.addedText.append(with);
    Piece piece;
    piece.start = run.start;
    piece.length = run.length;
    piece.firstBreak = run.firstBreak;
    piece.breaks = run.breaks;
    piece.chunk = run.chunk;
    const Position inserted = piece.length;
    const Position tail = run.tail;
    const Position runAddress = inserted > 0 ? d.address(piece, 0) : 0;
    if (from == to && merge)
        command = {Impl::Kind::inserted, from, inserted, runAddress};
    const bool single = merge && (from == to || inserted == 0) && !notOneCommand;

    Impl::Edit edit;
    edit.at = from;
    edit.removedLength = to - from;
    edit.insertedLength = inserted;
    edit.insertedBreaks = piece.breaks;
    edit.insertedTail = tail;

    // Where the edit goes: into an open group's step, joined to the last
    // step as the next keystroke of a run, or into a step of its own, put
    // before what redo has, which goes only once the edit is made.
    Impl::Step *top = d.done > 0 ? &d.steps[d.done - 1] : nullptr;
    const bool inGroup = d.depth > 0 && d.stepOpen;
    bool joined = false;
    if (!inGroup && single && top && !d.mergeBroken && d.depth == 0) {
        const Impl::Last &last = top->last;
        if (command.kind == Impl::Kind::inserted && last.kind == Impl::Kind::inserted) {
            joined = last.pos + last.length == command.pos &&
                     last.address + last.length == command.address;
        } else if (command.kind == Impl::Kind::removed && last.kind == Impl::Kind::removed &&
                   top->single) {
            joined = (last.pos == command.pos && last.address + last.length == command.address) ||
                     (command.pos + command.length == last.pos &&
                      command.address + command.length == last.address);
        }
    }
    const bool fresh = !inGroup && !joined;

    // Every allocation before the splice, so that nothing is recorded when
    // one fails and nothing can fail once the text has changed: the history's
    // room, the room for the pieces removed and for joining them to the
    // step's last edit, and in a group the room for taking it all back.
    const auto removedAtMost =
        static_cast<std::size_t>(from < to ? d.pieceAt(to - 1) - d.pieceAt(from) + 1 : 0);
    enum class Into { own, inserts, removesAfter, removesBefore } into = Into::own;
    std::vector<Piece> removedBefore; // the removed pieces and the step's, after a backspace
    const Impl::GroupStart group{mark, d.mergeBroken, d.revision,
                                 (inGroup ? d.group.room : 0) +
                                     static_cast<Position>(removedAtMost + 2)};
    try {
        if (fresh)
            top = &*d.steps.emplace(d.steps.begin() + static_cast<std::ptrdiff_t>(d.done));
        if (inserted > 0)
            edit.inserted.push_back(piece);
        edit.removed.reserve(removedAtMost);
        makeRoom(top->edits, 1);
        if (!top->edits.empty()) {
            Impl::Edit &prev = top->edits.back();
            if (edit.removedLength == 0 && prev.at + prev.insertedLength == edit.at) {
                into = Into::inserts;
                makeRoom(prev.inserted, 1);
            } else if (edit.insertedLength == 0 && prev.insertedLength == 0 && prev.at == edit.at) {
                into = Into::removesAfter;
                makeRoom(prev.removed, removedAtMost);
            } else if (edit.insertedLength == 0 && prev.insertedLength == 0 &&
                       edit.at + edit.removedLength == prev.at) {
                into = Into::removesBefore;
                removedBefore.reserve(removedAtMost + prev.removed.size());
            }
        }
        if (d.depth > 0)
            makeRoom(d.pieces, static_cast<std::size_t>(group.room) + 3);
        d.splice(from, to - from, edit.inserted, &edit.removed);
    } catch (...) {
        if (fresh)
            d.steps.erase(d.steps.begin() + static_cast<std::ptrdiff_t>(d.done));
        d.addedText.rewind(mark);
        throw;
    }
    // Nothing below allocates.
    if (d.depth > 0)
        d.group = inGroup ? Impl::GroupStart{d.group.added, d.group.mergeBroken, d.group.revision,
                                             group.room}
                          : group;
    if (fresh) {
        ++d.done;
        top->single = single && d.depth == 0;
        top->firstAt = from;
        if (d.depth > 0) {
            top->caret = d.groupCaret;
            d.stepOpen = true;
        }
    }
    if (d.depth == 0)
        d.clearRedo();

    // The last command of the step, for the next keystroke.
    Impl::Last &last = top->last;
    if (joined && command.kind == Impl::Kind::inserted) {
        last.length += command.length;
    } else if (joined && command.pos + command.length == last.pos) {
        last = {Impl::Kind::removed, command.pos, last.length + command.length, command.address};
    } else if (joined) {
        last.length += command.length;
    } else if (inserted > 0) {
        // A block's last command is its last inserted run; after a line break
        // (Enter) nothing joins it.
        if (tail == 0)
            last = {};
        else
            last = {Impl::Kind::inserted, from + inserted - tail, tail,
                    runAddress + inserted - tail};
    } else {
        last = top->single ? command : Impl::Last{};
    }

    // Keep a run of keystrokes one edit, so that its undo costs one splice.
    switch (into) {
    case Into::inserts: {
        Impl::Edit &prev = top->edits.back();
        Impl::appendPieces(prev.inserted, edit.inserted);
        prev.insertedLength += edit.insertedLength;
        prev.insertedTail =
            edit.insertedBreaks > 0 ? edit.insertedTail : prev.insertedTail + edit.insertedLength;
        prev.insertedBreaks += edit.insertedBreaks;
        break;
    }
    case Into::removesAfter: {
        Impl::Edit &prev = top->edits.back();
        Impl::appendPieces(prev.removed, edit.removed);
        prev.removedLength += edit.removedLength;
        break;
    }
    case Into::removesBefore: {
        Impl::Edit &prev = top->edits.back();
        Impl::appendPieces(removedBefore, edit.removed);
        Impl::appendPieces(removedBefore, prev.removed);
        prev.removed = std::move(removedBefore);
        prev.removedLength += edit.removedLength;
        prev.at = edit.at;
        break;
    }
    case Into::own:
        top->edits.push_back(std::move(edit));
        break;
    }

    d.mergeBroken = false;
    ++d.revision;
    return {from, to - from, inserted};
}

void TextStore::beginStep(Position caret) noexcept
{
    Impl &d = *d_;
    if (d.depth++ == 0) {
        d.stepOpen = false;
        d.groupCaret = caret;
    }
}

void TextStore::endStep() noexcept
{
    Impl &d = *d_;
    if (d.depth == 1)
        d.closeGroup();
    else if (d.depth > 0)
        --d.depth;
}

void TextStore::breakMerge() noexcept
{
    d_->mergeBroken = true;
}

bool TextStore::canUndo() const noexcept
{
    return d_->done > 0;
}

bool TextStore::canRedo() const noexcept
{
    const Impl &d = *d_;
    return d.done < d.steps.size() && !(d.depth > 0 && d.stepOpen);
}

namespace {

// Grows `span` (a change already made) by one more splice of the text it
// produced, so that the whole step reports as one change.
void cover(std::optional<TextStore::Change> &span, Position at, Position removed, Position inserted)
{
    if (!span) {
        span = TextStore::Change{at, removed, inserted};
        return;
    }
    const Position newEnd = span->at + span->inserted;
    const Position oldEnd = span->at + span->removed;
    const Position lo = std::min(span->at, at);
    const Position reach = std::max(newEnd, at + removed);
    const Position oldEnd2 = oldEnd + std::max<Position>(0, at + removed - newEnd);
    const Position newEnd2 = reach + inserted - removed;
    span = TextStore::Change{lo, oldEnd2 - lo, newEnd2 - lo};
}

} // namespace

std::optional<TextStore::Restored> TextStore::undo()
{
    Impl &d = *d_;
    d.closeGroup();
    if (d.done == 0)
        return std::nullopt;
    Impl::Step &step = d.steps[d.done - 1];
    // Take the edits back last first. The caret follows the toolkit's rule:
    // an undone insert leaves it at its start, restored text at its end, and
    // restorations at one place add up.
    d.reserveFor(step);
    std::optional<Change> span;
    Position editPos = -1;
    Position editLength = 0;
    for (auto e = step.edits.rbegin(); e != step.edits.rend(); ++e) {
        d.splice(e->at, e->insertedLength, e->removed, nullptr);
        cover(span, e->at, e->insertedLength, e->removedLength);
        if (e->insertedLength > 0) {
            editPos = e->at;
            editLength = 0;
        }
        if (e->removedLength > 0) {
            if (editPos != e->at)
                editLength = 0;
            editPos = e->at;
            editLength += e->removedLength;
        }
    }
    if (step.caret >= 0 && step.firstAt != step.caret) {
        editPos = step.caret;
        editLength = 0;
    }
    --d.done;
    d.mergeBroken = false;
    ++d.revision;
    const Position caret = editPos + editLength;
    return Restored{*span, caret, caret};
}

std::optional<TextStore::Restored> TextStore::redo()
{
    Impl &d = *d_;
    d.closeGroup();
    if (d.done == d.steps.size())
        return std::nullopt;
    Impl::Step &step = d.steps[d.done];
    d.reserveFor(step);
    std::optional<Change> span;
    Position editPos = -1;
    Position editLength = 0;
    for (const Impl::Edit &e : step.edits) {
        d.splice(e.at, e.removedLength, e.inserted, nullptr);
        cover(span, e.at, e.removedLength, e.insertedLength);
        if (e.removedLength > 0) {
            editPos = e.at;
            editLength = 0;
        }
        if (e.insertedLength > 0) {
            if (e.insertedBreaks == 0) {
                if (editPos != e.at)
                    editLength = 0;
                editPos = e.at;
                editLength += e.insertedLength;
            } else if (e.insertedTail > 0) {
                editPos = e.at + e.insertedLength - e.insertedTail;
                editLength = e.insertedTail;
            } else {
                editPos = e.at + e.insertedLength - 1;
                editLength = 1;
            }
        }
    }
    ++d.done;
    d.mergeBroken = false;
    ++d.revision;
    const Position caret = editPos + editLength;
    return Restored{*span, caret, caret};
}

std::optional<TextStore::Change> TextStore::cancelStep() noexcept
{
    Impl &d = *d_;
    std::optional<Change> span;
    if (d.depth > 0 && d.stepOpen) {
        // The room for these splices was made as the group edited.
        const Impl::Step &step = d.steps[d.done - 1];
        for (auto e = step.edits.rbegin(); e != step.edits.rend(); ++e) {
            d.splice(e->at, e->insertedLength, e->removed, nullptr);
            cover(span, e->at, e->insertedLength, e->removedLength);
        }
        d.steps.erase(d.steps.begin() + static_cast<std::ptrdiff_t>(d.done - 1));
        --d.done;
        d.addedText.rewind(d.group.added);
        d.mergeBroken = d.group.mergeBroken;
        d.revision = d.group.revision;
    }
    d.group = {};
    d.depth = 0;
    d.stepOpen = false;
    return span;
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
    std::size_t bytes = d.original.breaks.capacity() * sizeof(Offset) +
                        d.pieces.capacity() * sizeof(Piece) +
                        d.steps.capacity() * sizeof(Impl::Step);
    for (const Impl::Step &s : d.steps) {
        bytes += s.edits.capacity() * sizeof(Impl::Edit);
        for (const Impl::Edit &e : s.edits)
            bytes += (e.removed.capacity() + e.inserted.capacity()) * sizeof(Piece);
    }
    return bytes;
}

} // namespace rv
