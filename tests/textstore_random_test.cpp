// Seeded random runs of edits, undo and redo on the text store, against the
// history of its text: every step its own undo step, and keystrokes merged.

#include "ratingview/text/store.h"

#include "support/textmodel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

using rv::fixture::expectChange;
using rv::fixture::expectSampled;
using rv::fixture::fold;
using rv::fixture::randomText;

using Position = rv::TextStore::Position;

// Every step is its own undo step here, so undo and redo must walk the
// model's history exactly.
TEST(TextStoreRandom, EditsUndoAndRedoMatchTheModel)
{
    // The engine yields the same numbers everywhere, but the standard leaves the distributions to
    // the library, so a failing step recurs for certain only with the same library.
    std::mt19937 random(20261222);
    std::u16string list;
    for (int i = 0; i < 300; ++i)
        list += randomText(random, 12) + u"\r\n";
    rv::TextStore store;
    store.adopt(list);
    // history[now] is the text the store must hold. Entries before it are what undo must give back
    // one by one, entries after it what redo must. The texts are folded, so every position below
    // counts a CR LF as one unit.
    std::vector<std::u16string> history{fold(list)};
    std::size_t now = 0;
    for (int step = 0; step < 4000; ++step) {
        // A reference into the vector: it survives the shrinking resize below but may dangle after
        // push_back, so the edit is checked against it before the history grows.
        const std::u16string &model = history[now];
        const int what = std::uniform_int_distribution<int>(0, 9)(random);
        std::u16string after;
        // With one text in the history there is nothing to undo or redo, so every draw becomes an
        // edit. Once there are more, undo at the first text and redo at the last are still tried,
        // and must return nothing.
        if (what < 6 || history.size() == 1) {
            const auto size = static_cast<Position>(model.size());
            Position from = std::uniform_int_distribution<Position>(0, size)(random);
            Position to =
                std::min(size, from + std::uniform_int_distribution<Position>(0, 20)(random));
            if (what == 0)
                to =
                    std::min(size, from + std::uniform_int_distribution<Position>(0, 2000)(random));
            const std::u16string with = randomText(random, what == 1 ? 0 : 8);
            after = model;
            after.replace(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from),
                          fold(with));
            const rv::TextStore::Change change = store.replace(from, to, with);
            expectChange(model, after, change);
            // The store records by what was replaced, not by whether the text differs: "x" put
            // over "x" leaves the text equal but is a step, with removed 1 and inserted 1. An
            // empty insert over an empty range is none, and the redo texts must then stay.
            if (after != model || change.removed > 0 || change.inserted > 0) {
                // A new edit drops what redo could reach: with five texts and now at 2, three are
                // kept and the new one becomes index 3.
                history.resize(now + 1);
                history.push_back(after);
                ++now;
            }
        } else if (what < 8) {
            const auto restored = store.undo();
            ASSERT_EQ(restored.has_value(), now > 0);
            if (!restored)
                continue;
            --now;
            expectChange(model, history[now], restored->change);
            EXPECT_GE(restored->caret, 0);
            EXPECT_LE(restored->caret, store.size());
        } else {
            const auto restored = store.redo();
            ASSERT_EQ(restored.has_value(), now + 1 < history.size());
            if (!restored)
                continue;
            ++now;
            expectChange(model, history[now], restored->change);
            EXPECT_LE(restored->caret, store.size());
        }
        SCOPED_TRACE(testing::Message() << "step " << step);
        ASSERT_EQ(store.text(), history[now]);
        expectSampled(store, history[now], random, 20);
        ASSERT_EQ(store.canUndo(), now > 0);
        ASSERT_EQ(store.canRedo(), now + 1 < history.size());
    }
}

// With keystrokes merged, undo may skip texts in between, but only forward
// through the history, never to a text the history did not have.
TEST(TextStoreRandom, MergedKeystrokesUndoToEarlierTexts)
{
    std::mt19937 random(7);
    rv::TextStore store;
    store.adopt(u"Ivanov 2500\nPetrov 2400\n");
    std::vector<std::u16string> history{store.text()};
    std::size_t now = 0;
    Position caret = 0;
    std::uint64_t revision = store.revision();
    for (int step = 0; step < 4000; ++step) {
        const std::u16string model = history[now];
        const auto size = static_cast<Position>(model.size());
        const int what = std::uniform_int_distribution<int>(0, 11)(random);
        // Draws 0 and 1 move the caret and then type there as well, since they also pass the test
        // for typing. Draws 2 to 4 type where the last step left off, which gives runs that can
        // merge.
        if (what < 2)
            caret = std::uniform_int_distribution<Position>(0, size)(random);
        caret = std::min(caret, size);
        bool edited = false;
        if (what < 5) { // type one unit
            const char16_t typed = u"xy\u0416 "[std::uniform_int_distribution<int>(0, 3)(random)];
            store.replace(caret, caret, std::u16string_view(&typed, 1), true);
            ++caret;
            edited = true;
        } else if (what == 5 && caret > 0) { // Backspace
            store.replace(caret - 1, caret, u"", true);
            --caret;
            edited = true;
        } else if (what == 6 && caret < size) { // Delete
            store.replace(caret, caret + 1, u"", true);
            edited = true;
        } else if (what == 7) { // Enter
            store.replace(caret, caret, u"\n", false);
            ++caret;
            edited = true;
        } else if (what == 8) { // paste over a selection
            const Position to =
                std::min(size, caret + std::uniform_int_distribution<Position>(0, 5)(random));
            const std::u16string with = randomText(random, 6);
            // A paste of nothing over nothing must not count as an edit, or the resize below would
            // drop texts that redo still reaches.
            edited = to > caret || !with.empty();
            store.replace(caret, to, with, false);
            // The caret moves by the folded size: "a\r\nb" advances it by 3, not 4.
            caret += static_cast<Position>(fold(with).size());
        } else if (what == 9) {
            if (const auto restored = store.undo()) {
                const std::u16string text = store.text();
                // The nearest earlier text: a text may come again (typed and
                // deleted), and undo goes back the least it can.
                std::size_t earlier = now;
                // For texts "a", "ab", "a", "ac" with now at 3, an undo to "a" stops at once with
                // earlier 3, so now becomes 2 and not 0. Reaching 0 means no earlier text matched.
                while (earlier > 0 && history[earlier - 1] != text)
                    --earlier;
                ASSERT_GT(earlier, 0u) << "step " << step;
                now = earlier - 1;
                caret = restored->caret;
                expectChange(model, text, restored->change);
            }
        } else if (what == 10) {
            if (const auto restored = store.redo()) {
                const std::u16string text = store.text();
                // The search starts past the current text, so a redo that succeeds with now at the
                // last entry finds nothing and fails the test.
                const auto later = std::find(history.begin() + static_cast<std::ptrdiff_t>(now) + 1,
                                             history.end(), text);
                ASSERT_NE(later, history.end()) << "step " << step;
                now = static_cast<std::size_t>(later - history.begin());
                caret = restored->caret;
                expectChange(model, text, restored->change);
            }
        } else {
            // Backspace at position 0 and Delete at the end of the text land here too, as their
            // conditions fail.
            store.breakMerge();
        }
        if (edited) {
            history.resize(now + 1);
            // The text is the store's own, so this test does not judge the result of an edit, as
            // the one above does. It checks that undo and redo lead back to texts once held.
            history.push_back(store.text());
            ++now;
        }
        // Equality is allowed because a pass may change nothing, and an edit without effect keeps
        // the revision.
        ASSERT_GE(store.revision(), revision);
        revision = store.revision();
        SCOPED_TRACE(testing::Message() << "step " << step);
        expectSampled(store, history[now], random, 8);
    }
    // Undo to the start, and redo to the last text.
    const std::u16string last = store.text();
    while (store.canUndo())
        store.undo();
    // This holds only if no old step is ever discarded: a cap on the undo history would stop the
    // loop short of the adopted text.
    EXPECT_EQ(store.text(), history.front());
    while (store.canRedo())
        store.redo();
    EXPECT_EQ(store.text(), last);
}

} // namespace
