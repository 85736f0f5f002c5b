// The pieces of the store's text: folding the adopted list's breaks, splicing, and line lookups.
#include "pieces.h"

#include "ratingview/platform/cp1251.h"
#include "ratingview/text/linebreaks.h"

#include <cassert>

namespace rv {

using Position = TextStore::Position;

std::vector<Offset> foldInPlace(std::u16string &list)
{
    std::vector<Offset> breaks;
    bool afterCarriageReturn = false;
    list.resize(
        foldLineBreaks(list.data(), list.size(), list.data(), afterCarriageReturn, breaks, 0));
    // Growth by doubling may leave up to half the index unused; give it back
    // when that is worth a copy of the index.
    if (breaks.capacity() - breaks.size() > breaks.size() / 4 + 1024)
        breaks.shrink_to_fit();
    return breaks;
}

void PieceTable::install(Buffer list, Position length)
{
    Piece whole;
    whole.length = length;
    whole.breaks = static_cast<Position>(list.breaks.size());
    whole.end = whole.length;
    whole.breakEnd = whole.breaks;
    std::vector<Piece> adopted;
    if (whole.length > 0)
        adopted.push_back(whole);
    // Nothing below throws: the pieces are either the old ones or the new one.
    pieces = std::move(adopted);
    original = std::move(list);
    // The toolkit's document stores a list's line breaks after its text, so
    // what is typed later never continues the list's last line there.
    addedBase = whole.length + whole.breaks;
}

std::size_t PieceTable::pieceAt(Position position) const
{
    return static_cast<std::size_t>(
        std::upper_bound(pieces.begin(), pieces.end(), position,
                         [](Position v, const Piece &p) { return v < p.end; }) -
        pieces.begin());
}

Position PieceTable::breaksBefore(const Piece &p, Position offset) const
{
    const auto &b = breaksOf(p);
    const auto first = b.begin() + p.firstBreak;
    return std::lower_bound(first, first + p.breaks, static_cast<Offset>(p.start + offset),
                            [](Offset a, Offset v) { return a < v; }) -
           first;
}

char16_t PieceTable::at(Position position) const
{
    const Piece &p = pieces[pieceAt(position)];
    const Buffer &b = original;
    const auto i = static_cast<std::size_t>(p.start + position - (p.end - p.length));
    if (p.chunk)
        return p.chunk->units()[i];
    return b.narrow ? fromCp1251(b.codes.data()[i]) : b.units[i];
}

void PieceTable::forEachStoredRun(
    Position from, Position to, const std::function<bool(const TextStore::StoredRun &)> &take) const
{
    for (std::size_t i = pieceAt(from); i < pieces.size() && from < to; ++i) {
        const Piece &p = pieces[i];
        const Position pieceStart = p.end - p.length;
        const Position begin = from - pieceStart;
        const Position end = std::min(to, p.end) - pieceStart;
        const Buffer &b = original;
        const auto at = static_cast<std::size_t>(p.start + begin);
        TextStore::StoredRun run;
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

Position PieceTable::lineOf(Position position) const
{
    const std::size_t i = pieceAt(position);
    if (i == pieces.size())
        return totalBreaks();
    const Piece &p = pieces[i];
    return p.breakEnd - p.breaks + breaksBefore(p, position - (p.end - p.length));
}

Position PieceTable::lineStart(Position line) const
{
    if (line == 0)
        return 0;
    // The piece that holds the break which ends line - 1.
    const auto it = std::lower_bound(pieces.begin(), pieces.end(), line,
                                     [](const Piece &p, Position v) { return p.breakEnd < v; });
    const Position k = line - (it->breakEnd - it->breaks) - 1;
    const Position offset = breaksOf(*it)[static_cast<std::size_t>(it->firstBreak + k)] - it->start;
    return it->end - it->length + offset + 1;
}

// Cuts the piece at `index` before its unit `offset` (0 < offset < length).
void PieceTable::split(std::size_t index, Position offset)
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
std::size_t PieceTable::boundaryAt(Position position)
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

// Joins the pieces at `index` - 1 and `index` when they continue each
// other in one buffer; returns whether it did.
bool PieceTable::joinAt(std::size_t index)
{
    if (index == 0 || index >= pieces.size() || !joinable(pieces[index - 1], pieces[index]))
        return false;
    pieces[index - 1].length += pieces[index].length;
    pieces[index - 1].breaks += pieces[index].breaks;
    pieces.erase(pieces.begin() + static_cast<std::ptrdiff_t>(index));
    return true;
}

void PieceTable::sumFrom(std::size_t index)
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

void PieceTable::splice(Position at, Position length, const std::vector<Piece> &with,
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
    pieces.insert(pieces.begin() + static_cast<std::ptrdiff_t>(first), with.begin(), with.end());
    // Join at the far end first, so that the near index stays valid.
    joinAt(first + with.size());
    joinAt(first);
    sumFrom(first > 0 ? first - 1 : 0);
}

void PieceTable::appendPieces(std::vector<Piece> &to, const std::vector<Piece> &more)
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

} // namespace rv
