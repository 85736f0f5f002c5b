// The text store of the viewing box: the adopted list, edits, lines and undo.
#pragma once

#include "ratingview/text/listtext.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rv {

// The text of the viewing box: a long list adopted as the reader decoded it,
// plus what the user adds, with line lookups and an undo history of its own.
//
// Positions are 0-based, in UTF-16 units. A line break is the one unit u'\n':
// adopt() and every edit turn each CR LF, lone CR or lone LF into it, so the
// text never holds a CR.
//
// The adopted list stays in its own buffer, never written after adopt();
// what is typed or pasted goes into chunks of added text, each given back
// once no piece of the text, of undo or of redo refers to it any more. The
// text is a sequence of pieces of the list and the chunks, so an edit costs
// the pieces it touches, not the units the list holds, and undo keeps pieces,
// not copies of the text. The list and the chunks keep the positions of
// their line breaks, so no line query scans the text.
//
// Not thread-safe; one owner. Functions that take a position or line have
// the precondition stated; breaking it is undefined (asserted in debug
// builds). Functions marked "allocates" may throw std::bad_alloc and leave
// the store as it was: its text, its history (redo included) and how the
// next keystroke merges.
class TextStore
{
public:
    using Position = std::int64_t;

    // What an edit, undo or redo did to the text: at `at`, `removed` units
    // went and `inserted` units came in their place.
    struct Change
    {
        Position at = 0;
        Position removed = 0;
        Position inserted = 0;
        friend bool operator==(const Change &, const Change &) = default;
    };

    // What undo or redo did, and where the caret goes afterwards, as the
    // toolkit's plain text box places it: after an undo, at the start of the
    // step's first change plus what that change had removed (so at the start
    // of an undone insert, at the end of restored text); after a redo, at the
    // end of what the step's last change inserted (at the change when it
    // only removed). A step begun with a caret (beginStep) undoes to that
    // caret. Nothing is left selected: `anchor` equals `caret`.
    struct Restored
    {
        Change change;
        Position caret = 0;
        Position anchor = 0;
        friend bool operator==(const Restored &, const Restored &) = default;
    };

    TextStore();
    // A store whose added text (what undo and redo can still reach) may hold
    // at most `addedLimit` units; the default, 2^32 - 1, is the list's limit.
    // For tests of the limit.
    explicit TextStore(Position addedLimit);
    TextStore(TextStore &&) noexcept;
    TextStore &operator=(TextStore &&) noexcept;
    TextStore(const TextStore &) = delete;
    TextStore &operator=(const TextStore &) = delete;
    ~TextStore();

    // Replaces the whole text by `list`, taking its buffer over without a
    // copy: line breaks are folded in place and indexed in one pass. Clears
    // the undo history and what the user added. Returns the change (the old
    // text removed at 0, the new one inserted). Allocates the break index
    // (4 bytes a line). Throws std::system_error (value_too_large) for a list
    // of 2^32 units or more, which the index cannot address.
    Change adopt(std::u16string list);

    // The same for a list as the reader decodes it: its one-byte codes are
    // kept as they are, each widened to its character only where it is read
    // (half the memory of UTF-16), and its folded breaks taken as its index,
    // so nothing of the list is copied or passed over. Precondition:
    // list.foldLineBreaks. Allocates nothing but the piece; throws as above.
    Change adopt(ListText list);

    // The number of units. Never throws.
    Position size() const noexcept;
    bool empty() const noexcept { return size() == 0; }

    // The unit at `position`; precondition 0 <= position < size().
    // Logarithmic in the pieces. Never throws.
    char16_t at(Position position) const noexcept;

    // A copy of [from, to); precondition 0 <= from <= to <= size().
    // Allocates the result.
    std::u16string text(Position from, Position to) const;
    std::u16string text() const { return text(0, size()); }

    // Calls `take` with the units of [from, to) in order, in runs read where
    // they are stored (no copy, each run as long as a piece), until `take`
    // returns true or the range ends. Precondition 0 <= from <= to <= size().
    // Never allocates itself.
    // Runs of an adopted list's codes are widened into a small buffer of the
    // store's own, a few thousand units at a time, and taken from there.
    void forEachRun(Position from, Position to,
                    const std::function<bool(std::u16string_view)> &take) const;

    // A run as it is stored: either one-byte Windows-1251 codes (`codes`,
    // an adopted list's) or UTF-16 units (`units`); the other is null.
    struct StoredRun
    {
        const unsigned char *codes = nullptr;
        const char16_t *units = nullptr;
        std::size_t size = 0;
    };

    // Calls `take` with the stored runs of [from, to) in order, each as long
    // as a piece, read in place, until `take` returns true or the range ends:
    // for a reader that handles both forms itself, such as a search. Same
    // precondition as forEachRun(). Never allocates itself.
    void forEachStoredRun(Position from, Position to,
                          const std::function<bool(const StoredRun &)> &take) const;

    // Lines are separated by '\n'; a break belongs to the line it ends.
    // The number of lines: breaks + 1 (an empty text has one line).
    Position lineCount() const noexcept;
    // The 0-based line that holds `position`; precondition
    // 0 <= position <= size() (size() is on the last line). Logarithmic.
    Position lineOf(Position position) const noexcept;
    // The position of the first unit of `line`; precondition
    // 0 <= line < lineCount(). Logarithmic.
    Position lineStart(Position line) const noexcept;
    // The units of `line` without its break; same precondition. Logarithmic.
    Position lineLength(Position line) const noexcept;

    // Replaces [from, to) by `with` (its line breaks folded) and records it
    // for undo; clears what redo had. Precondition 0 <= from <= to <= size().
    // Returns the change (with the folded length inserted); an edit that
    // changes nothing records nothing. Allocates; throws std::system_error
    // (value_too_large), the store as it was, when the added text that the
    // text, undo and redo refer to would pass its limit (2^32 - 1 units).
    //
    // `merge` says the edit is the user's own keystroke (typing at the
    // caret, also over a selection, Shift+Enter, Delete or Backspace of one
    // character), which may join the last undo step the way the toolkit's
    // text document merges its commands:
    // - an insert joins when it lands where the step's last insert ended and
    //   nothing was stored between the two (typing, moving the caret away and
    //   typing there again makes two steps; coming back without typing
    //   elsewhere does not break the run, nor does an undo of a later step);
    // - a delete joins a delete or backspace run when it removes the unit
    //   stored right after the run's, at the run's start; a backspace joins
    //   when it removes the unit stored right before, just before the run;
    // - removing a line break never joins and is never joined;
    // - typing over a selection starts a step that the typing after it joins.
    // Without `merge` (Enter, paste, cut, drop) the edit starts a step of its
    // own; typing right after an insert that does not end in a line break (a
    // paste) joins it, typing after Enter does not.
    Change replace(Position from, Position to, std::u16string_view with, bool merge = false);

    // Edits between beginStep() and the matching endStep() undo and redo as
    // one step (a drop that moves text). Steps nest; the outermost pair
    // counts. `caret`, when not negative, is where the undo of the step puts
    // the caret (the drop point). What redo had goes at endStep() when the
    // step edited. Never throw.
    void beginStep(Position caret = -1) noexcept;
    void endStep() noexcept;
    // Ends the open step instead, taking back its edits: the text, the
    // history (redo too) and the merging are as at beginStep(), for an
    // action that failed half-way. Returns the span it changed, nullopt when
    // the step had not edited. Never throws (the room was made as it edited).
    std::optional<Change> cancelStep() noexcept;

    // The next mergeable edit starts a new step. The toolkit's box has no
    // such break (merging goes by position alone); for callers that want one.
    // Never throws.
    void breakMerge() noexcept;

    bool canUndo() const noexcept;
    bool canRedo() const noexcept;

    // Undoes or redoes one step. Returns what changed (one span that covers
    // the step's changes) and where the caret goes; nullopt when there is
    // nothing to undo or redo. Costs the pieces the step touched, not its
    // units. Allocates (the piece list may grow).
    std::optional<Restored> undo();
    std::optional<Restored> redo();

    // Grows on every change of the text (adopt, edit, undo, redo). Never
    // throws.
    std::uint64_t revision() const noexcept;

    // Units of added text held: what the text, undo and redo refer to, in
    // chunks (so a little more). For measuring. Never throws.
    Position addedUnits() const noexcept;

    // Bytes held beyond the units: the list's break index, the pieces and
    // the undo history. For measuring. Never throws.
    std::size_t indexBytes() const noexcept;

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

} // namespace rv
