// The store's undo steps: recording edits, merging keystrokes, taking steps back and again.
#include "undo.h"

namespace rv {

using Position = TextStore::Position;

// Closes an open group too: with depth at 0, an endGroup() still to come does nothing. Dropping
// the steps also drops their hold on the chunks that their pieces refer to.
void UndoHistory::clear() noexcept
{
    steps.clear();
    group = {};
    done = 0;
    depth = 0;
    stepOpen = false;
    mergeBroken = false;
}

// Only reads the text and the history. An edit goes into the open group's step, else joins the
// last step, else gets a fresh one. The entry's `top` points into `steps`, so `steps` must not
// grow between here and record() except in prepare(), which then sets `top` anew.
UndoHistory::Entry UndoHistory::place(const PieceTable &text, Position from, Position to,
                                      const Piece &inserted, Position tail, bool merge,
                                      const added::Text::Mark &mark, std::uint64_t revision)
{
    Entry e;
    // The command as the toolkit's document would record it, for merging.
    bool notOneCommand = false; // removes a line break, or units of several pieces
    if (from < to) {
        const std::size_t i = text.pieceAt(from);
        const Piece &p = text.pieces[i];
        // `end` counts the text through the piece, so its first unit is at end - length: with end
        // 30 and length 10, position 24 is offset 4.
        const Position offset = from - (p.end - p.length);
        // The range may run past this piece, so the count stops at the piece's end. The test of
        // `to` against p.end then catches the rest.
        const Position breaks = text.breaksBefore(p, std::min(p.length, offset + (to - from))) -
                                text.breaksBefore(p, offset);
        notOneCommand = breaks > 0 || to > p.end;
        if (!notOneCommand)
            e.command = {Kind::removed, from, to - from, text.address(p, offset)};
    }
    e.piece = inserted;
    e.runAddress = inserted.length > 0 ? text.address(inserted, 0) : 0;
    if (from == to && merge)
        e.command = {Kind::inserted, from, inserted.length, e.runAddress};
    // An edit that both removes and inserts is no single keystroke, even when the caller asks for
    // merging.
    e.single = merge && (from == to || inserted.length == 0) && !notOneCommand;

    e.edit.at = from;
    e.edit.removedLength = to - from;
    e.edit.insertedLength = inserted.length;
    e.edit.insertedBreaks = inserted.breaks;
    e.edit.insertedTail = tail;

    // Where the edit goes: into an open group's step, joined to the last
    // step as the next keystroke of a run, or into a step of its own, put
    // before what redo has, which goes only once the edit is made.
    e.top = done > 0 ? &steps[done - 1] : nullptr;
    e.inGroup = depth > 0 && stepOpen;
    // Touching in the text is not enough; the units must also be stored next to each other, so
    // that the joined run stays one stretch of addresses. Typed text may join a step that is not
    // single, such as a block whose last run it continues; a removal may not.
    if (!e.inGroup && e.single && e.top && !mergeBroken && depth == 0) {
        const Last &last = e.top->last;
        const Last &command = e.command;
        if (command.kind == Kind::inserted && last.kind == Kind::inserted) {
            e.joined = last.pos + last.length == command.pos &&
                       last.address + last.length == command.address;
        } else if (command.kind == Kind::removed && last.kind == Kind::removed && e.top->single) {
            // First the forward case, where the position stays and the address moves on; then the
            // backward one, where the new removal ends where the last began: after a removal of
            // one unit at 3, one at 2 joins, as 2 + 1 = 3.
            e.joined = (last.pos == command.pos && last.address + last.length == command.address) ||
                       (command.pos + command.length == last.pos &&
                        command.address + command.length == last.address);
        }
    }
    e.fresh = !e.inGroup && !e.joined;
    e.removedAtMost = text.piecesIn(from, to);
    // Taking one edit back puts in at most removedAtMost pieces and needs two more for splits. A
    // group adds these up: edits touching 1 and 2 pieces need 3 + 4 = 7.
    e.group = GroupStart{mark, mergeBroken, revision,
                         (e.inGroup ? group.room : 0) + static_cast<Position>(e.removedAtMost + 2)};
    return e;
}

// Settles how the edit will join the step's last one, because each way needs room in a different
// vector. The joining itself waits for record(), when the splice has filled edit.removed.
void UndoHistory::prepare(Entry &e, PieceTable &text)
{
    // The new step stands at index `done`, ahead of the redo steps, and counts for undo only when
    // record() raises `done`.
    if (e.fresh)
        e.top = &*steps.emplace(steps.begin() + static_cast<std::ptrdiff_t>(done));
    if (e.piece.length > 0)
        e.edit.inserted.push_back(e.piece);
    e.edit.removed.reserve(e.removedAtMost);
    // Must come before `prev` is taken below, since growing `edits` moves its elements.
    makeRoom(e.top->edits, 1);
    if (!e.top->edits.empty()) {
        Edit &prev = e.top->edits.back();
        const Edit &edit = e.edit;
        // Continues the last insertion: 3 units inserted at 10 are continued by an insert at 13.
        // It also holds for an insert where the last edit only removed, which makes the two one
        // replacement.
        if (edit.removedLength == 0 && prev.at + prev.insertedLength == edit.at) {
            e.into = Entry::Into::inserts;
            makeRoom(prev.inserted, 1);
        } else if (edit.insertedLength == 0 && prev.insertedLength == 0 && prev.at == edit.at) {
            e.into = Entry::Into::removesAfter;
            makeRoom(prev.removed, e.removedAtMost);
        } else if (edit.insertedLength == 0 && prev.insertedLength == 0 &&
                   edit.at + edit.removedLength == prev.at) {
            // The new pieces belong in front of those already removed, so the list is built afresh
            // in a vector that has room for both.
            e.into = Entry::Into::removesBefore;
            e.removedBefore.reserve(e.removedAtMost + prev.removed.size());
        }
    }
    // cancel() cannot throw, so its room is made while a failure can still be reported. The 3 more
    // are for this edit's own splice: one inserted piece and two from splits.
    if (depth > 0)
        makeRoom(text.pieces, static_cast<std::size_t>(e.group.room) + 3);
}

void UndoHistory::abandon(const Entry &e) noexcept
{
    if (e.fresh)
        steps.erase(steps.begin() + static_cast<std::ptrdiff_t>(done));
}

void UndoHistory::record(Entry &e) noexcept
{
    // Later edits of a group only raise its room; the marks of the first edit stay, as cancel()
    // goes back to them.
    if (depth > 0)
        group = e.inGroup ? GroupStart{group.added, group.mergeBroken, group.revision, e.group.room}
                          : e.group;
    if (e.fresh) {
        // Must come before clearRedo(), which erases from `done` on and would otherwise take the
        // new step with it.
        ++done;
        e.top->single = e.single && depth == 0;
        e.top->firstAt = e.edit.at;
        if (depth > 0) {
            e.top->caret = groupCaret;
            stepOpen = true;
        }
    }
    // Within a group the redo steps stay until closeGroup(), so that a cancelled group leaves them
    // usable.
    if (depth == 0)
        clearRedo();
    updateLast(e);
    joinEdit(e);
    mergeBroken = false;
}

// The last command of the step, for the next keystroke.
void UndoHistory::updateLast(const Entry &e) noexcept
{
    Last &last = e.top->last;
    const Last &command = e.command;
    const Position inserted = e.edit.insertedLength;
    const Position tail = e.edit.insertedTail;
    if (e.joined && command.kind == Kind::inserted) {
        last.length += command.length;
    } else if (e.joined && command.pos + command.length == last.pos) {
        last = {Kind::removed, command.pos, last.length + command.length, command.address};
    } else if (e.joined) {
        last.length += command.length;
    } else if (inserted > 0) {
        // A block's last command is its last inserted run; after a line break
        // (Enter) nothing joins it.
        if (tail == 0)
            last = {};
        else
            last = {Kind::inserted, e.edit.at + inserted - tail, tail,
                    e.runAddress + inserted - tail};
    } else {
        // An empty Last has kind none, which matches no command, so the next keystroke starts a
        // step of its own.
        last = e.top->single ? command : Last{};
    }
}

// Keep a run of keystrokes one edit, so that its undo costs one splice.
void UndoHistory::joinEdit(Entry &e) noexcept
{
    Edit &edit = e.edit;
    switch (e.into) {
    case Entry::Into::inserts: {
        Edit &prev = e.top->edits.back();
        PieceTable::appendPieces(prev.inserted, edit.inserted);
        prev.insertedLength += edit.insertedLength;
        // The tail counts from the last break. A tail of 2 grows to 5 with 3 plain units, but
        // becomes 1 when the new units end in a break and one unit.
        prev.insertedTail =
            edit.insertedBreaks > 0 ? edit.insertedTail : prev.insertedTail + edit.insertedLength;
        prev.insertedBreaks += edit.insertedBreaks;
        break;
    }
    case Entry::Into::removesAfter: {
        Edit &prev = e.top->edits.back();
        PieceTable::appendPieces(prev.removed, edit.removed);
        prev.removedLength += edit.removedLength;
        break;
    }
    case Entry::Into::removesBefore: {
        Edit &prev = e.top->edits.back();
        // Keeps the pieces in text order, the earlier units first, so that undo can put them back
        // with one splice at the new, lower `at`.
        PieceTable::appendPieces(e.removedBefore, edit.removed);
        PieceTable::appendPieces(e.removedBefore, prev.removed);
        prev.removed = std::move(e.removedBefore);
        prev.removedLength += edit.removedLength;
        prev.at = edit.at;
        break;
    }
    case Entry::Into::own:
        e.top->edits.push_back(std::move(edit));
        break;
    }
}

void UndoHistory::beginGroup(Position caret) noexcept
{
    // Nested calls only count up; the caret of the outermost one is kept.
    if (depth++ == 0) {
        stepOpen = false;
        groupCaret = caret;
    }
}

// A call without an open group is ignored, which happens when undo or redo has closed the group in
// between.
void UndoHistory::endGroup() noexcept
{
    if (depth == 1)
        closeGroup();
    else if (depth > 0)
        --depth;
}

void UndoHistory::clearRedo() noexcept
{
    steps.erase(steps.begin() + static_cast<std::ptrdiff_t>(done), steps.end());
}

void UndoHistory::closeGroup() noexcept
{
    // A group that edited nothing leaves redo as it was.
    if (depth > 0 && stepOpen)
        clearRedo();
    group = {};
    depth = 0;
    stepOpen = false;
}

void UndoHistory::reserveFor(PieceTable &text, const Step &step)
{
    std::size_t more = 0;
    // The larger of the two lists is counted, because undo puts in the removed pieces and redo the
    // inserted ones; the 2 are for splits at the edges.
    for (const Edit &e : step.edits)
        more += std::max(e.removed.size(), e.inserted.size()) + 2;
    makeRoom(text.pieces, more);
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
    // `at` is a position in the text after the span's change. Take a span of 3 units inserted at
    // 10, then 4 removed at 12 and 1 inserted: reach is 16, oldEnd2 is 10 + 3 = 13 and newEnd2 is
    // 16 + 1 - 4 = 13, so the whole is 3 units replaced by 3 at 10.
    const Position newEnd = span->at + span->inserted;
    const Position oldEnd = span->at + span->removed;
    const Position lo = std::min(span->at, at);
    const Position reach = std::max(newEnd, at + removed);
    const Position oldEnd2 = oldEnd + std::max<Position>(0, at + removed - newEnd);
    const Position newEnd2 = reach + inserted - removed;
    span = TextStore::Change{lo, oldEnd2 - lo, newEnd2 - lo};
}

} // namespace

std::optional<TextStore::Restored> UndoHistory::undo(PieceTable &text)
{
    closeGroup();
    if (done == 0)
        return std::nullopt;
    Step &step = steps[done - 1];
    // Take the edits back last first. The caret follows the toolkit's rule:
    // an undone insert leaves it at its start, restored text at its end, and
    // restorations at one place add up.
    reserveFor(text, step);
    std::optional<Change> span;
    Position editPos = -1;
    Position editLength = 0;
    // Each edit's position holds for the text as it was when that edit was made, so the later ones
    // must be undone first.
    for (auto e = step.edits.rbegin(); e != step.edits.rend(); ++e) {
        text.splice(e->at, e->insertedLength, e->removed, nullptr);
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
    // The caret saved by the group wins only if its first edit was made elsewhere; a step made
    // outside a group has -1 here.
    if (step.caret >= 0 && step.firstAt != step.caret) {
        editPos = step.caret;
        editLength = 0;
    }
    --done;
    mergeBroken = false;
    const Position caret = editPos + editLength;
    // The span is set, because a recorded step has at least one edit.
    return TextStore::Restored{*span, caret, caret};
}

std::optional<TextStore::Restored> UndoHistory::redo(PieceTable &text)
{
    // Closing a group that edited drops the redo steps, so redo then finds none.
    closeGroup();
    if (done == steps.size())
        return std::nullopt;
    Step &step = steps[done];
    reserveFor(text, step);
    std::optional<Change> span;
    Position editPos = -1;
    Position editLength = 0;
    for (const Edit &e : step.edits) {
        text.splice(e.at, e.removedLength, e.inserted, nullptr);
        cover(span, e.at, e.removedLength, e.insertedLength);
        if (e.removedLength > 0) {
            editPos = e.at;
            editLength = 0;
        }
        if (e.insertedLength > 0) {
            // The caret ends behind the inserted units in all three cases. For 3 units at 10
            // ending in a break, it is 12 + 1 = 13.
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
    ++done;
    mergeBroken = false;
    const Position caret = editPos + editLength;
    return TextStore::Restored{*span, caret, caret};
}

std::optional<TextStore::Change> UndoHistory::cancel(PieceTable &text, added::Text &addedText,
                                                     std::uint64_t &revision) noexcept
{
    std::optional<Change> span;
    if (depth > 0 && stepOpen) {
        // The room for these splices was made as the group edited.
        const Step &step = steps[done - 1];
        for (auto e = step.edits.rbegin(); e != step.edits.rend(); ++e) {
            text.splice(e->at, e->insertedLength, e->removed, nullptr);
            cover(span, e->at, e->insertedLength, e->removedLength);
        }
        // Only the group's step goes; the redo steps behind it move down to `done` and can be
        // redone again.
        steps.erase(steps.begin() + static_cast<std::ptrdiff_t>(done - 1));
        --done;
        addedText.rewind(group.added);
        // The step before the group was not touched, so with this flag back the next keystroke
        // joins it, or not, just as before the group.
        mergeBroken = group.mergeBroken;
        revision = group.revision;
    }
    group = {};
    depth = 0;
    stepOpen = false;
    return span;
}

std::size_t UndoHistory::bytes() const noexcept
{
    // Counts capacity, not size, and only the records: the text in the chunks that the pieces
    // share is not included.
    std::size_t bytes = steps.capacity() * sizeof(Step);
    for (const Step &s : steps) {
        bytes += s.edits.capacity() * sizeof(Edit);
        for (const Edit &e : s.edits)
            bytes += (e.removed.capacity() + e.inserted.capacity()) * sizeof(Piece);
    }
    return bytes;
}

} // namespace rv
