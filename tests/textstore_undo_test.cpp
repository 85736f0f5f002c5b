// The text store's undo steps and the caret each undo and redo gives, as
// the toolkit's plain text box gives them for the same keys, pastes and
// drops.

#include "ratingview/text/store.h"

#include "support/casename.h"
#include "support/textmodel.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace {

using rv::fixture::expectChange;
using rv::fixture::PrintTo;

using Position = rv::TextStore::Position;

// Each row's texts and carets after undo are what the toolkit's plain text
// box gives for the same keys (typing, Delete, Backspace, Enter, paste) and
// for a drop.

struct Action
{
    // breakRun and undo read none of the fields below. For backspace, `at` is the caret before the
    // first press, so the first unit removed is the one before it.
    enum Kind { type, del, backspace, enter, paste, over, breakRun, drop, undo } kind;
    Position at = 0;
    // For del and backspace only the length counts, one press a unit; the letters show the reader
    // what goes, in the order of the presses, so a backspace run from the end of "abcdef" is
    // written "fed".
    std::u16string_view text = {};
    Position to = 0; // over: end of the selection; drop: where the text goes
};

// The caret alone is enough here, as the test requires the anchor to equal it after each undo.
struct Undone
{
    std::u16string_view text;
    Position caret;
};

// The undos run from the newest step to the oldest and must be complete: the test fails if a step
// is left after the last one listed.
struct UndoCase
{
    const char *name;
    std::u16string_view list;
    std::vector<Action> actions;
    std::vector<Undone> undos; // the text and caret after each undo, to the start
};

// The last argument of replace() says whether this edit may join the step before it. It speaks for
// the incoming edit only: a paste passes false and so starts a step, yet typing right after it
// passes true and can still join the paste.
void act(rv::TextStore &store, const Action &a)
{
    switch (a.kind) {
    case Action::type: // one keystroke a unit
        for (std::size_t i = 0; i < a.text.size(); ++i) {
            // Each unit goes in after the one before: "xyz" at 3 is inserted at 3, 4 and 5.
            const Position p = a.at + static_cast<Position>(i);
            store.replace(p, p, a.text.substr(i, 1), true);
        }
        break;
    case Action::del:
        // The position stays put, since the text after it moves up with each press: "cde" at 2
        // removes [2, 3) three times.
        for (std::size_t i = 0; i < a.text.size(); ++i) // a.text: one char a press
            store.replace(a.at, a.at + 1, u"", true);
        break;
    case Action::backspace:
        // The range moves back with each press: "fed" at 6 removes [5, 6), [4, 5), then [3, 4).
        for (std::size_t i = 0; i < a.text.size(); ++i)
            store.replace(a.at - static_cast<Position>(i) - 1, a.at - static_cast<Position>(i), u"",
                          true);
        break;
    case Action::enter:
        // Passing false makes the break a step of its own; a line break given through `type`
        // passes true and stays in the run.
        store.replace(a.at, a.at, u"\n", false);
        break;
    case Action::paste:
        store.replace(a.at, a.at, a.text, false);
        break;
    case Action::over:
        store.replace(a.at, a.to, a.text, true);
        break;
    case Action::breakRun:
        store.breakMerge();
        break;
    case Action::undo:
        store.undo();
        break;
    case Action::drop: { // move [at, at + text) to `to` (in the text before the move)
        // The step is opened before the removal and closed after the insertion, so that both edits
        // undo together. The drop point is handed over in the old text's positions, which are the
        // ones that hold again after undo.
        store.beginStep(a.to);
        const auto n = static_cast<Position>(a.text.size());
        store.replace(a.at, a.at + n, u"");
        // Removing the text first shifts what lies behind it: "ab" moved from 0 to 5 in "abcdef"
        // leaves "cdef", so it goes in at 5 - 2 = 3 and gives "cdeabf".
        const Position target = a.to > a.at ? a.to - n : a.to;
        store.replace(target, target, a.text);
        store.endStep();
        break;
    }
    }
}

using A = Action;

// Undoing a delete run puts the caret behind the restored text, not where the keys were pressed:
// "cde" deleted at 2 comes back with the caret at 2 + 3 = 5. A mixed run does the same: Backspace
// from 4 takes "dc", Delete at 2 takes "e", and one undo gives caret 5. In the row that pastes
// "x\r\ny", typing at 3 is typing at the end because the line break counts as one position.
const UndoCase undoCases[] = {
    {"typing a run then undo removes the run", u"abc", {{A::type, 3, u"xyz"}}, {{u"abc", 3}}},
    {"typing, moving, typing is two steps",
     u"abc",
     {{A::type, 3, u"xy"}, {A::type, 1, u"z"}},
     {{u"abcxy", 1}, {u"abc", 3}}},
    {"moving away and back without typing keeps the run",
     u"abc",
     {{A::type, 3, u"xy"}, {A::type, 5, u"z"}},
     {{u"abc", 3}}},
    {"a backspace run is one step", u"abcdef", {{A::backspace, 6, u"fed"}}, {{u"abcdef", 6}}},
    {"a delete run is one step", u"abcdef", {{A::del, 2, u"cde"}}, {{u"abcdef", 5}}},
    {"Delete right after a backspace run continues it",
     u"abcdef",
     {{A::backspace, 4, u"dc"}, {A::del, 2, u"e"}},
     {{u"abcdef", 5}}},
    {"Backspace right after a delete run continues it",
     u"abcdef",
     {{A::del, 2, u"cd"}, {A::backspace, 2, u"b"}},
     {{u"abcdef", 4}}},
    {"Backspace elsewhere after a delete run is a new step",
     u"abcdef",
     {{A::del, 2, u"cd"}, {A::backspace, 4, u"f"}},
     {{u"abef", 4}, {u"abcdef", 4}}},
    {"typing after a delete is a new step",
     u"abcdef",
     {{A::del, 2, u"c"}, {A::type, 2, u"X"}},
     {{u"abdef", 2}, {u"abcdef", 3}}},
    {"Enter breaks a run",
     u"",
     {{A::type, 0, u"ab"}, {A::enter, 2}, {A::type, 3, u"cd"}},
     {{u"ab\n", 3}, {u"ab", 2}, {u"", 0}}},
    {"Backspace over a line break is a step of its own",
     u"ab\ncd",
     {{A::backspace, 5, u"dc\nb"}},
     {{u"ab", 2}, {u"ab\n", 3}, {u"ab\ncd", 5}}},
    {"typing after a paste joins it", u"", {{A::paste, 0, u"xyz"}, {A::type, 3, u"w"}}, {{u"", 0}}},
    {"typing after a paste of several lines joins its last line",
     u"",
     {{A::paste, 0, u"x\r\ny"}, {A::type, 3, u"w"}},
     {{u"", 0}}},
    {"typing after a paste that ends in a break does not join it",
     u"",
     {{A::paste, 0, u"x\n"}, {A::type, 2, u"w"}},
     {{u"x\n", 2}, {u"", 0}}},
    {"typing over a selection is one step with the typing after it",
     u"hello",
     {{A::over, 0, u"H", 5}, {A::type, 1, u"i"}},
     {{u"hello", 5}}},
    {"a delete run stops at text typed elsewhere",
     u"abcdef",
     {{A::type, 3, u"X"}, {A::del, 1, u"bcX"}},
     {{u"aXdef", 2}, {u"abcXdef", 3}, {u"abcdef", 3}}},
    {"typing joins an earlier run when nothing was stored in between",
     u"abc",
     {{A::type, 3, u"d"}, {A::del, 0, u"a"}, {A::undo}, {A::type, 4, u"e"}},
     {{u"abc", 3}}},
    {"breakMerge starts a new step",
     u"abc",
     {{A::type, 3, u"d"}, {A::breakRun}, {A::type, 4, u"e"}},
     {{u"abcd", 4}, {u"abc", 3}}},
    {"a moving drop undoes as one step, caret at the drop point",
     u"abcdef",
     {{A::drop, 0, u"ab", 5}},
     {{u"abcdef", 5}}},
    {"a drop at its own start undoes by its edits",
     u"abcdef",
     {{A::drop, 2, u"cd", 2}},
     {{u"abcdef", 4}}},
    {"a drop moving text back undoes to the drop point",
     u"abcdef",
     {{A::drop, 3, u"de", 1}},
     {{u"abcdef", 1}}},
    {"an undone step is gone once an edit follows",
     u"abc",
     {{A::type, 3, u"d"}, {A::undo}, {A::type, 0, u"e"}},
     {{u"abc", 0}}},
    {"a typed line break (Shift+Enter) stays in the run",
     u"",
     {{A::type, 0, u"ab\ncd"}},
     {{u"", 0}}},
    {"a paste after typing is a new step",
     u"",
     {{A::type, 0, u"ab"}, {A::paste, 2, u"cd"}},
     {{u"ab", 2}, {u"", 0}}},
    {"a delete run over a line break is three steps",
     u"ab\ncd",
     {{A::del, 1, u"b\nc"}},
     {{u"acd", 2}, {u"a\ncd", 2}, {u"ab\ncd", 2}}},
    {"a delete run goes on into text typed at the end of a one-line list",
     u"abc",
     {{A::type, 3, u"x"}, {A::del, 2, u"cx"}},
     {{u"abcx", 4}, {u"abc", 3}}},
    {"a delete run stops at text typed at the end of a list of lines",
     u"a\nbc",
     {{A::type, 4, u"x"}, {A::del, 3, u"cx"}},
     {{u"a\nbx", 4}, {u"a\nbcx", 4}, {u"a\nbc", 4}}},
};

class UndoSteps : public testing::TestWithParam<UndoCase>
{
};

TEST_P(UndoSteps, UndoAsTheToolkitsBoxDoes)
{
    const UndoCase &c = GetParam();
    rv::TextStore store;
    // Adopting the list must not leave an undo step, or the check for leftover steps below would
    // fail in every row.
    store.adopt(std::u16string(c.list));
    for (const Action &a : c.actions)
        act(store, a);
    const std::u16string edited = store.text();
    // Holds every text passed through, the edited one first, for the redo loop to walk backwards.
    std::vector<std::u16string> texts{edited};
    for (const Undone &u : c.undos) {
        ASSERT_TRUE(store.canUndo());
        const auto restored = store.undo();
        // An assertion rather than an expectation, because the result is dereferenced below.
        ASSERT_TRUE(restored);
        EXPECT_EQ(store.text(), u.text);
        EXPECT_EQ(restored->caret, u.caret) << "after undo to \"" << testing::PrintToString(u.text);
        EXPECT_EQ(restored->anchor, restored->caret);
        // Must come before the push_back, while texts.back() is still the text from before this
        // undo.
        expectChange(texts.back(), store.text(), restored->change);
        texts.push_back(store.text());
    }
    // Catches a run that was split: its first undo would restore too little, or a step would
    // remain here.
    EXPECT_FALSE(store.canUndo()) << "more undo steps than expected";
    // Redo walks the same texts back.
    for (auto t = texts.rbegin() + 1; t != texts.rend(); ++t) {
        const std::u16string before = store.text();
        const auto restored = store.redo();
        ASSERT_TRUE(restored);
        EXPECT_EQ(store.text(), *t);
        expectChange(before, store.text(), restored->change);
    }
    EXPECT_FALSE(store.canRedo());
}

INSTANTIATE_TEST_SUITE_P(TextStore, UndoSteps, testing::ValuesIn(undoCases),
                         rv::fixture::CaseName());

struct RedoCase
{
    const char *name;
    std::u16string_view list;
    std::vector<Action> actions;
    Position caret; // after undo and redo of the last step
};

// The carets are positions in the text after the redo. Pasting the four units "x\ny\n" at 1 ends
// at 5; "X" typed over [1, 4) ends at 2; the moved "ab" goes in at 3 and ends at 5.
const RedoCase redoCases[] = {
    {"redo of typing: at its end", u"abc", {{A::type, 1, u"xy"}}, 3},
    {"redo of a delete run: where it deleted", u"abcdef", {{A::del, 1, u"bc"}}, 1},
    {"redo of a backspace run: where it ended", u"abcdef", {{A::backspace, 4, u"dc"}}, 2},
    {"redo of typing over a selection: after the typing", u"abcdef", {{A::over, 1, u"X", 4}}, 2},
    {"redo of a paste of lines: at its end", u"ab", {{A::paste, 1, u"x\ny\n"}}, 5},
    {"redo of a moving drop: after the dropped text", u"abcdef", {{A::drop, 0, u"ab", 5}}, 5},
};

class RedoCaret : public testing::TestWithParam<RedoCase>
{
};

TEST_P(RedoCaret, IsWhereTheToolkitsBoxPutsIt)
{
    const RedoCase &c = GetParam();
    rv::TextStore store;
    store.adopt(std::u16string(c.list));
    for (const Action &a : c.actions)
        act(store, a);
    // Kept to show that undo followed by redo comes back to exactly this text, not only to the
    // right caret.
    const std::u16string edited = store.text();
    ASSERT_TRUE(store.undo());
    const auto restored = store.redo();
    ASSERT_TRUE(restored);
    EXPECT_EQ(store.text(), edited);
    EXPECT_EQ(restored->caret, c.caret);
    EXPECT_EQ(restored->anchor, c.caret);
}

INSTANTIATE_TEST_SUITE_P(TextStore, RedoCaret, testing::ValuesIn(redoCases),
                         rv::fixture::CaseName());

TEST(TextStoreUndo, SelectAllDeleteUndoesAndRedoesInOneStep)
{
    std::u16string list;
    // Each line is 14 units with its break, so the list is 70000 units long and position 14 is the
    // start of the second line.
    for (int i = 0; i < 5000; ++i)
        list += u"1 Ivanov 2500\n";
    rv::TextStore store;
    store.adopt(list);
    store.replace(14, 14, u"X");
    // Although this edit may join the step before, it must not swallow the inserted "X": the undo
    // below has to bring back the text with the "X" in it.
    store.replace(0, store.size(), u"", true);
    EXPECT_TRUE(store.empty());
    // An empty text still counts as one line.
    EXPECT_EQ(store.lineCount(), 1);
    const auto undone = store.undo();
    ASSERT_TRUE(undone);
    // Nothing is taken away at 0 and 70000 + 1 units are put in; the caret lands behind them.
    EXPECT_EQ(undone->change, (rv::TextStore::Change{0, 0, 70001}));
    EXPECT_EQ(undone->caret, 70001);
    list.insert(14, u"X");
    EXPECT_EQ(store.text(), list);
    // The 5000 breaks make 5001 lines, as the last break is followed by an empty line.
    EXPECT_EQ(store.lineCount(), 5001);
    ASSERT_TRUE(store.redo());
    EXPECT_TRUE(store.empty());
}

} // namespace
