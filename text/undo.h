// The store's undo steps: what each edit recorded, how keystrokes merge, undo and redo.
#pragma once

#include "pieces.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace rv {

// The history of the pieces' edits. Steps [0, done) undo; the rest redo,
// dropped once an edit outside a group, or a group that edited, is done.
struct UndoHistory
{
    using Position = TextStore::Position;
    using Change = TextStore::Change;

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

    // An edit on its way into the history: the command it is, and where it
    // goes (into the open group's step, joined to the last step as the next
    // keystroke of a run, or into a fresh step of its own).
    struct Entry
    {
        Edit edit;
        Piece piece; // the inserted units, when any
        Last command;
        bool single = false; // the edit is one keystroke's command
        Position runAddress = 0;
        Step *top = nullptr;
        bool inGroup = false;
        bool joined = false;
        bool fresh = false;
        // How the edit joins the step's last edit, so that a run of
        // keystrokes stays one edit and its undo costs one splice.
        enum class Into : std::uint8_t { own, inserts, removesAfter, removesBefore };
        Into into = Into::own;
        std::vector<Piece> removedBefore; // the removed pieces and the step's, after a backspace
        std::size_t removedAtMost = 0;
        GroupStart group;
    };

    std::vector<Step> steps;
    std::size_t done = 0;  // steps that undo can take back
    int depth = 0;         // open group()s
    bool stepOpen = false; // the open group has its step on top
    Position groupCaret = -1;
    GroupStart group;
    bool mergeBroken = false;

    // Forgets every step. Never throws.
    void clear() noexcept;

    // The entry for replacing [from, to) of `text` by the piece `inserted`
    // of added units (`tail` of them after its last break): the command as
    // the toolkit's document would record it, and where it goes in the
    // history. `mark` and `revision` are the store's before the edit.
    // Allocates nothing.
    Entry place(const PieceTable &text, Position from, Position to, const Piece &inserted,
                Position tail, bool merge, const added::Text::Mark &mark, std::uint64_t revision);
    // Makes every allocation the entry needs, so that nothing can fail once
    // the text has changed: its step, the room for the pieces removed and
    // for joining them to the step's last edit, and in a group the room for
    // taking it all back. Throws std::bad_alloc; then call abandon().
    void prepare(Entry &entry, PieceTable &text);
    // Takes back what prepare() made. Never throws.
    void abandon(const Entry &entry) noexcept;
    // Records the entry, whose edit has been spliced. Never throws.
    void record(Entry &entry) noexcept;

    // Opens or closes a group of edits; the outermost pair counts. Never throw.
    void beginGroup(Position caret) noexcept;
    void endGroup() noexcept;
    // Ends an open group; the redo it kept while it edited goes now.
    void closeGroup() noexcept;

    bool canUndo() const noexcept { return done > 0; }
    bool canRedo() const noexcept { return done < steps.size() && !(depth > 0 && stepOpen); }

    // Takes the last step back or does the next again on `text`; nullopt
    // when there is none. Allocates (the piece list may grow).
    std::optional<TextStore::Restored> undo(PieceTable &text);
    std::optional<TextStore::Restored> redo(PieceTable &text);
    // Takes back the open group's edits on `text` and the added units they
    // appended; sets `revision` back. Never throws.
    std::optional<Change> cancel(PieceTable &text, added::Text &addedText,
                                 std::uint64_t &revision) noexcept;

    // Bytes the steps hold. Never throws.
    std::size_t bytes() const noexcept;

private:
    // Drops what redo had; what only it referred to is given back.
    void clearRedo() noexcept;
    // Room for the splices of a whole step, so that undo and redo never
    // stop half-way.
    static void reserveFor(PieceTable &text, const Step &step);
    void updateLast(const Entry &entry) noexcept;
    void joinEdit(Entry &entry) noexcept;
};

} // namespace rv
