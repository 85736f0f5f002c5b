// Edits of the text store against a model of its text: a table of edits,
// each undone and redone whole, line breaks of every kind folded at every
// offset by an adopt and by a paste, runs that stop when asked, and an edit
// that changes nothing.

#include "ratingview/text/store.h"

#include "support/casename.h"
#include "support/textmodel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using namespace std::string_view_literals;

namespace {

using rv::fixture::expectChange;
using rv::fixture::expectWhole;
using rv::fixture::fold;
using rv::fixture::PrintTo;

using Position = rv::TextStore::Position;

// --- Edits against the model ---------------------------------------------

struct Replace
{
    Position from;
    Position to;
    std::u16string_view with;
};

struct EditCase
{
    const char *name;
    std::u16string_view list;
    std::vector<Replace> edits;
};

const EditCase editCases[] = {
    {"empty text", u"", {}},
    {"insert into an empty text", u"", {{0, 0, u"abc"}}},
    {"insert at the start", u"abc\ndef", {{0, 0, u"XY"}}},
    {"insert in the middle", u"abc\ndef", {{2, 2, u"XY"}}},
    {"insert at the end", u"abc\ndef", {{7, 7, u"XY"}}},
    {"insert right after a break", u"abc\ndef", {{4, 4, u"X"}}},
    {"insert right before a break", u"abc\ndef", {{3, 3, u"X"}}},
    {"typing keeps one piece", u"abc", {{3, 3, u"d"}, {4, 4, u"e"}, {5, 5, u"f"}}},
    {"delete within one piece", u"abcdef", {{1, 4, u""}}},
    {"delete a whole piece", u"abcdef", {{3, 3, u"XYZ"}, {3, 6, u""}}},
    {"delete across piece boundaries", u"0123456789", {{3, 3, u"XY"}, {8, 8, u"Z"}, {2, 9, u""}}},
    {"delete across a break", u"ab\ncd\nef", {{1, 7, u""}}},
    {"delete everything after edits", u"ab\ncd", {{1, 1, u"X\nY"}, {6, 6, u"Z"}, {0, 9, u""}}},
    {"delete to an empty text and type again", u"ab", {{0, 2, u""}, {0, 0, u"c\nd"}}},
    {"replace a selection", u"Ivanov 2500\nPetrov 2400", {{7, 11, u"2600"}}},
    {"replace across pieces", u"0123456789", {{2, 2, u"ab"}, {6, 6, u"cd"}, {1, 9, u"\n"}}},
    {"inserted CR LF folds", u"ab", {{1, 1, u"x\r\ny"}}},
    {"inserted lone CR folds", u"ab", {{1, 1, u"x\ry\r"}}},
    {"inserted CR CR LF is two breaks", u"ab", {{1, 1, u"\r\r\n"}}},
    {"inserted LF CR is two breaks", u"ab", {{1, 1, u"\n\r"}}},
    {"CR then LF in two edits are two breaks", u"ab", {{1, 1, u"\r"}, {2, 2, u"\n"}}},
    {"adopt folds CR LF", u"a\r\nb\r\nc", {}},
    {"adopt folds a lone CR", u"a\rb\rc", {}},
    {"adopt keeps LF", u"a\nb\nc", {}},
    {"adopt folds every kind at once", u"a\r\nb\rc\nd\n\re\r\r\nf", {}},
    {"adopt of a CR at the very end", u"abc\r", {}},
    {"adopt of breaks only", u"\r\n\r\n\r\n\n\r", {}},
    {"a break first and last", u"\nabc\n", {{0, 1, u""}, {3, 4, u""}}},
    {"Cyrillic",
     u"1 \u0418\u0432\u0430\u043D\u043E\u0432\r\n2 \u041F\u0435\u0442\u0440\u043E\u0432",
     {{2, 2, u"\u0401"}, {5, 12, u""}}},
};

class Edits : public testing::TestWithParam<EditCase>
{
};

TEST_P(Edits, MatchTheModel)
{
    const EditCase &c = GetParam();
    rv::TextStore store;
    std::u16string model = fold(c.list);
    store.adopt(std::u16string(c.list));
    expectWhole(store, model);
    for (const Replace &e : c.edits) {
        const std::u16string before = model;
        const std::u16string with = fold(e.with);
        model.replace(static_cast<std::size_t>(e.from), static_cast<std::size_t>(e.to - e.from),
                      with);
        const rv::TextStore::Change change = store.replace(e.from, e.to, e.with);
        EXPECT_EQ(change, (rv::TextStore::Change{e.from, e.to - e.from,
                                                 static_cast<Position>(with.size())}));
        expectChange(before, model, change);
        expectWhole(store, model);
    }
    // Undo all of it, then redo all of it.
    const std::u16string edited = model;
    while (store.canUndo())
        store.undo();
    expectWhole(store, fold(c.list));
    while (store.canRedo())
        store.redo();
    expectWhole(store, edited);
}

INSTANTIATE_TEST_SUITE_P(TextStore, Edits, testing::ValuesIn(editCases), rv::fixture::CaseName());

// Forty units with a break of each kind put in twice, nine apart, at every
// offset: a CR LF anywhere relative to the fold's eight-unit blocks, and lone
// CRs and LFs beside it.
std::vector<std::u16string> breaksAtEveryOffset()
{
    std::vector<std::u16string> texts;
    for (std::u16string_view br : {u"\r\n"sv, u"\r"sv, u"\n"sv, u"\r\r\n"sv, u"\n\r\n"sv}) {
        for (std::size_t offset = 0; offset < 40; ++offset) {
            std::u16string text(40, u'x');
            text.insert(offset, br);
            text.insert(std::min(text.size(), offset + 9), br);
            texts.push_back(std::move(text));
        }
    }
    return texts;
}

TEST(TextStoreAdopt, FoldsBreaksAtEveryOffset)
{
    const std::vector<std::u16string> lists = breaksAtEveryOffset();
    for (std::size_t i = 0; i < lists.size(); ++i) {
        rv::TextStore store;
        store.adopt(lists[i]);
        SCOPED_TRACE(testing::Message() << "text " << i);
        expectWhole(store, fold(lists[i]));
    }
}

// The same for a paste, into a chunk that already holds typed text (so the
// paste is written behind it, not where it is read from), and its undo and
// redo.
TEST(TextStoreEdit, PasteFoldsBreaksAtEveryOffset)
{
    const std::vector<std::u16string> pastes = breaksAtEveryOffset();
    for (std::size_t i = 0; i < pastes.size(); ++i) {
        rv::TextStore store;
        store.adopt(u"ab\ncd");
        store.replace(1, 1, u"typed");
        store.replace(4, 4, pastes[i]);
        std::u16string model = u"atypedb\ncd";
        model.insert(4, fold(pastes[i]));
        SCOPED_TRACE(testing::Message() << "text " << i);
        expectWhole(store, model);
        ASSERT_TRUE(store.undo());
        ASSERT_TRUE(store.redo());
        expectWhole(store, model);
    }
}

TEST(TextStoreRuns, StopWhenAsked)
{
    rv::TextStore store;
    store.adopt(u"abcdef");
    store.replace(2, 2, u"XY");
    store.replace(6, 6, u"Z"); // ab XY cd Z ef
    std::u16string seen;
    int calls = 0;
    store.forEachRun(1, 8, [&](std::u16string_view run) {
        seen += run;
        return ++calls == 2;
    });
    EXPECT_EQ(seen, u"bXY");
    std::vector<std::u16string> runs;
    store.forEachRun(1, 8, [&](std::u16string_view run) {
        runs.emplace_back(run);
        return false;
    });
    EXPECT_EQ(runs, (std::vector<std::u16string>{u"b", u"XY", u"cd", u"Z", u"e"}));
    store.forEachRun(3, 3, [&](std::u16string_view) {
        ADD_FAILURE() << "an empty range has no runs";
        return false;
    });
}

TEST(TextStore, AnEditThatChangesNothingIsNotRecorded)
{
    rv::TextStore store;
    store.adopt(u"abc");
    const std::uint64_t revision = store.revision();
    EXPECT_EQ(store.replace(2, 2, u""), (rv::TextStore::Change{2, 0, 0}));
    EXPECT_EQ(store.revision(), revision);
    EXPECT_FALSE(store.canUndo());
}

} // namespace
