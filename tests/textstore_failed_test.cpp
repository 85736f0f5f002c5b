// Edits the text store cannot take, past the limit of its added text or
// without memory, leave it exactly as it was; and what no undo step reaches
// any more is given back.

#include "ratingview/text/store.h"

#include "support/casename.h"
#include "support/failingallocation.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <new>
#include <ostream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace {

using rv::fixture::PrintTo;

using Position = rv::TextStore::Position;

// A store with a history to keep: a paste over a selection, a typing run, a
// removal, a paste, and the last two undone, so that redo has steps.
void makeHistory(rv::TextStore &store)
{
    store.adopt(u"Ivanov 2500\nPetrov 2400\nSidorov 2300\n");
    store.replace(7, 11, u"2600\r\nSmirnov 2200");
    store.replace(0, 0, u"A", true);
    store.replace(1, 1, u"B", true);
    store.replace(30, 36, u"");
    store.replace(5, 5, u"xyz");
    store.undo();
    store.undo();
}

// What a user could learn of the store from here on: its text, what undo
// and redo offer, a keystroke where the typing run ended (it joins the run
// or not), then every undo and every redo with the texts and carets.
struct Seen
{
    std::u16string text;
    Position lines = 0;
    bool canUndo = false;
    bool canRedo = false;
    Position caret = -1;
    friend bool operator==(const Seen &, const Seen &) = default;
    friend void PrintTo(const Seen &seen, std::ostream *out)
    {
        *out << testing::PrintToString(seen.text) << " caret " << seen.caret;
    }
};

std::vector<Seen> behaviour(rv::TextStore &store)
{
    std::vector<Seen> seen;
    const auto look = [&](Position caret) {
        seen.push_back({store.text(), store.lineCount(), store.canUndo(), store.canRedo(), caret});
    };
    look(-1);
    store.replace(2, 2, u"C", true);
    look(-1);
    while (const auto undone = store.undo())
        look(undone->caret);
    while (const auto redone = store.redo())
        look(redone->caret);
    return seen;
}

// An attempt the store may fail, after an edit made first when given:
// an edit, an undo or redo, or a removal and a paste as one step, taken
// back when the paste fails.
struct Attempt
{
    const char *name;
    void (*first)(rv::TextStore &);
    void (*run)(rv::TextStore &, std::u16string_view paste);
    bool pastes;    // puts the long text in, so that the limit stops it
    bool allocates; // always: an allocation of it can be made to fail
};

// A removal and a paste as one step, taken back when the paste fails.
void removeAndPaste(rv::TextStore &s, std::u16string_view paste)
{
    s.beginStep(4);
    try {
        s.replace(0, 3, u"");
        s.replace(10, 10, paste);
    } catch (...) {
        s.cancelStep();
        throw;
    }
    s.endStep();
}

const Attempt attempts[] = {
    {"a paste over a selection", nullptr,
     [](rv::TextStore &s, std::u16string_view paste) { s.replace(3, 9, paste); }, true, true},
    {"a paste where the typing run ended", nullptr,
     [](rv::TextStore &s, std::u16string_view paste) { s.replace(2, 2, paste); }, true, true},
    {"a keystroke that joins the typing run", nullptr,
     [](rv::TextStore &s, std::u16string_view) { s.replace(2, 2, u"k", true); }, false, true},
    {"a backspace", nullptr,
     [](rv::TextStore &s, std::u16string_view) { s.replace(1, 2, u"", true); }, false, true},
    {"a backspace that joins a backspace", [](rv::TextStore &s) { s.replace(20, 21, u"", true); },
     [](rv::TextStore &s, std::u16string_view) { s.replace(19, 20, u"", true); }, false, true},
    {"a delete that joins a delete", [](rv::TextStore &s) { s.replace(20, 21, u"", true); },
     [](rv::TextStore &s, std::u16string_view) { s.replace(20, 21, u"", true); }, false, true},
    {"a removal across pieces", nullptr,
     [](rv::TextStore &s, std::u16string_view) { s.replace(1, 20, u""); }, false, true},
    {"an undo", nullptr, [](rv::TextStore &s, std::u16string_view) { s.undo(); }, false, false},
    {"a redo", nullptr, [](rv::TextStore &s, std::u16string_view) { s.redo(); }, false, false},
    {"a removal and a paste as one step", nullptr,
     [](rv::TextStore &s, std::u16string_view paste) { removeAndPaste(s, paste); }, true, true},
    // A step of several edits taken back and made again: the room for all
    // its splices is made before the first.
    {"an undo of a removal and a paste as one step",
     [](rv::TextStore &s) { removeAndPaste(s, u"xyz"); },
     [](rv::TextStore &s, std::u16string_view) { s.undo(); }, false, false},
    {"a redo of a removal and a paste as one step",
     [](rv::TextStore &s) {
         removeAndPaste(s, u"xyz");
         s.undo();
     },
     [](rv::TextStore &s, std::u16string_view) { s.redo(); }, false, false},
};

class Failed : public testing::TestWithParam<Attempt>
{
};

// Past the limit of the added text, an edit fails with its own error and
// leaves the store exactly as it was.
TEST_P(Failed, AtTheLimitLeavesTheStoreAsItWas)
{
    constexpr Position limit = 160;
    const std::u16string paste(150, u'p');
    rv::TextStore store(limit);
    rv::TextStore untouched(limit);
    for (rv::TextStore *s : {&store, &untouched}) {
        makeHistory(*s);
        if (GetParam().first)
            GetParam().first(*s);
    }
    const Position held = store.addedUnits();
    try {
        GetParam().run(store, paste);
    } catch (const std::system_error &error) {
        EXPECT_EQ(error.code(), std::errc::value_too_large);
        EXPECT_EQ(store.addedUnits(), held);
        EXPECT_EQ(behaviour(store), behaviour(untouched));
        return;
    }
    EXPECT_FALSE(GetParam().pastes) << "a paste past the limit was taken";
}

// Memory running out at any one allocation of an edit, an undo or a redo
// leaves the store exactly as it was.
TEST_P(Failed, WithoutMemoryLeavesTheStoreAsItWas)
{
    const std::u16string paste(100000, u'p');
    int failures = 0;
    for (std::size_t n = 0;; ++n) {
        ASSERT_LT(n, 1000u) << "the attempt never succeeded";
        rv::TextStore store;
        rv::TextStore untouched;
        for (rv::TextStore *s : {&store, &untouched}) {
            makeHistory(*s);
            if (GetParam().first)
                GetParam().first(*s);
        }
        const Position held = store.addedUnits();
        bool failed = false;
        try {
            const rv::fixture::FailingAllocation failing(n);
            GetParam().run(store, paste);
            failed = failing.failed();
            ASSERT_FALSE(failed) << "allocation " << n << " failed and the attempt went on";
        } catch (const std::bad_alloc &) {
            failed = true;
        }
        if (!failed) {
            // Made in the end, the attempt gives what it gives with memory.
            GetParam().run(untouched, paste);
            EXPECT_EQ(store.addedUnits(), untouched.addedUnits());
            EXPECT_EQ(behaviour(store), behaviour(untouched)) << "from allocation " << n;
            break;
        }
        ++failures;
        SCOPED_TRACE(testing::Message() << "allocation " << n << " failed");
        ASSERT_EQ(store.addedUnits(), held);
        ASSERT_EQ(behaviour(store), behaviour(untouched));
    }
    if (GetParam().allocates) {
        EXPECT_GT(failures, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(TextStore, Failed, testing::ValuesIn(attempts), rv::fixture::CaseName());

// What no step reaches any more is given back: a paste undone stays for
// redo until an edit drops redo, and then room is made for another.
TEST(TextStoreAdded, WhatNoStepReachesIsGivenBack)
{
    const std::u16string paste(60000, u'p');
    rv::TextStore store(100000);
    store.adopt(u"Ivanov 2500\n");
    store.replace(0, 0, paste);
    EXPECT_GE(store.addedUnits(), 60000);
    ASSERT_TRUE(store.undo());
    EXPECT_GE(store.addedUnits(), 60000) << "redo still reaches the paste";
    store.replace(0, 0, u"x", true);
    EXPECT_LT(store.addedUnits(), 60000);
    EXPECT_FALSE(store.canRedo());
    // Undone and dropped again and again, the pastes never pass the limit.
    for (int i = 0; i < 5; ++i) {
        store.replace(1, 1, paste);
        ASSERT_TRUE(store.undo());
        store.replace(1, 1, u"y");
    }
    EXPECT_EQ(store.text(), u"xyyyyyIvanov 2500\n");
    // A paste of the whole text over itself is kept while undo reaches it:
    // the limit stops the second, and undone it is given back.
    store.replace(0, store.size(), paste);
    EXPECT_THROW(store.replace(0, store.size(), paste), std::system_error);
    ASSERT_TRUE(store.undo());
    store.replace(0, 0, u"z");
    store.replace(0, store.size(), paste);
    EXPECT_EQ(store.text(), paste);
    EXPECT_EQ(store.undo()->change, (rv::TextStore::Change{0, 60000, 19}));
    EXPECT_EQ(store.text(), u"zxyyyyyIvanov 2500\n");
}

// A removal and an insert as one step that is taken back leaves what redo
// had; one that is done drops it and gives it back.
TEST(TextStoreAdded, AStepTakenBackKeepsRedo)
{
    rv::TextStore store;
    store.adopt(u"Ivanov 2500\n");
    store.replace(0, 0, std::u16string(50000, u'p'));
    ASSERT_TRUE(store.undo());
    store.beginStep();
    store.replace(0, 6, u"");
    store.replace(0, 0, u"Petrov");
    EXPECT_FALSE(store.canRedo());
    EXPECT_EQ(store.cancelStep(), (rv::TextStore::Change{0, 6, 6}));
    EXPECT_EQ(store.text(), u"Ivanov 2500\n");
    EXPECT_TRUE(store.canRedo());
    EXPECT_FALSE(store.canUndo());
    store.beginStep();
    store.replace(0, 6, u"");
    store.replace(0, 0, u"Petrov");
    store.endStep();
    EXPECT_FALSE(store.canRedo());
    EXPECT_LT(store.addedUnits(), 50000);
    ASSERT_TRUE(store.undo());
    EXPECT_EQ(store.text(), u"Ivanov 2500\n");
}

} // namespace
