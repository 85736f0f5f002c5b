/*
 * Checks the text store by making the same edits on it and on a plain UTF-16 string, the model,
 * and comparing the two. The model folds line breaks as the store does and finds its lines by
 * rescanning, so it shares no index with the store. Tables of cases drive edits, undo steps,
 * carets and attempts that fail. Seeded random runs cover long histories, where a vector of past
 * texts and an index into it stand for the undo and redo steps. Positions count units of the
 * folded text, so a CR LF counts as one.
 */
#include "ratingview/platform/cp1251.h"
#include "ratingview/search/find.h"
#include "ratingview/text/store.h"
#include "ratingview/text/storesearch.h"

#include "support/casename.h"
#include "support/failingallocation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

using namespace std::string_view_literals;

namespace {

using rv::fixture::PrintTo;

using Position = rv::TextStore::Position;

// The store's line breaks, as the model has them: each CR LF, lone CR or LF is one LF.
std::u16string fold(std::u16string_view in)
{
    std::u16string out;
    for (std::size_t i = 0; i < in.size(); ++i) {
        // A CR takes a following LF with it, so "a\r\r\nb" gives a, LF, LF, b: the first CR stands
        // alone and the second swallows the LF.
        if (in[i] == u'\r') {
            out += u'\n';
            // A CR as the last unit has no next one to look at, so the bound is tested before the
            // read.
            if (i + 1 < in.size() && in[i + 1] == u'\n')
                ++i;
        } else {
            out += in[i];
        }
    }
    return out;
}

// The starts come from a full scan of the text: "ab\ncd" gives {0, 3}. A break at the very end
// opens a last, empty line that starts at text.size(), and an empty text still has one line at 0,
// so the result is never empty.
std::vector<Position> lineStartsOf(const std::u16string &text)
{
    std::vector<Position> starts{0};
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] == u'\n')
            starts.push_back(static_cast<Position>(i + 1));
    return starts;
}

Position modelLineOf(const std::vector<Position> &starts, Position position)
{
    return std::upper_bound(starts.begin(), starts.end(), position) - starts.begin() - 1;
}

Position modelLineLength(const std::u16string &text, const std::vector<Position> &starts,
                         Position line)
{
    const auto next = static_cast<std::size_t>(line + 1);
    const Position end =
        next < starts.size() ? starts[next] - 1 : static_cast<Position>(text.size());
    return end - starts[static_cast<std::size_t>(line)];
}

// Everything the store says about its text, against the model: every unit,
// every line and every position (so only for small texts).
void expectWhole(const rv::TextStore &store, const std::u16string &model)
{
    // A failed ASSERT returns from this helper and not from the test that called it. It is used
    // for the size and the line count because the loops below index the model by what the store
    // reports.
    ASSERT_EQ(store.size(), static_cast<Position>(model.size()));
    EXPECT_EQ(store.empty(), model.empty());
    ASSERT_EQ(store.text(), model);
    const std::vector<Position> starts = lineStartsOf(model);
    ASSERT_EQ(store.lineCount(), static_cast<Position>(starts.size()));
    for (Position p = 0; p < store.size(); ++p)
        ASSERT_EQ(store.at(p), model[static_cast<std::size_t>(p)]) << "at " << p;
    // The end of the text is a position too, where a caret can stand, so this loop includes size()
    // while the one over at() stops before it.
    for (Position p = 0; p <= store.size(); ++p)
        ASSERT_EQ(store.lineOf(p), modelLineOf(starts, p)) << "lineOf " << p;
    for (Position line = 0; line < store.lineCount(); ++line) {
        ASSERT_EQ(store.lineStart(line), starts[static_cast<std::size_t>(line)]) << "line " << line;
        ASSERT_EQ(store.lineLength(line), modelLineLength(model, starts, line)) << "line " << line;
    }
    // Each pair copies a substring, so the end moves in steps of three to keep the cost down. The
    // start still takes every position, and with to equal to from the empty range is asked for as
    // well.
    for (Position from = 0; from <= store.size(); ++from)
        for (Position to = from; to <= store.size(); to += 3)
            ASSERT_EQ(store.text(from, to), model.substr(static_cast<std::size_t>(from),
                                                         static_cast<std::size_t>(to - from)))
                << from << ".." << to;
}

// The same for a larger text, at `samples` random positions and lines.
void expectSampled(const rv::TextStore &store, const std::u16string &model, std::mt19937 &random,
                   int samples)
{
    // The text itself is not compared here; callers that need that compare text() themselves.
    ASSERT_EQ(store.size(), static_cast<Position>(model.size()));
    const std::vector<Position> starts = lineStartsOf(model);
    ASSERT_EQ(store.lineCount(), static_cast<Position>(starts.size()));
    // The draws come from the caller's generator, so a change to the number of samples, or to the
    // draws made for each, also changes the edits that a random run makes afterwards.
    std::uniform_int_distribution<Position> position(0, store.size());
    std::uniform_int_distribution<Position> line(0, store.lineCount() - 1);
    for (int i = 0; i < samples; ++i) {
        const Position p = position(random);
        ASSERT_EQ(store.lineOf(p), modelLineOf(starts, p)) << "lineOf " << p;
        // The position may be the end of the text, which has a line but no unit to read.
        if (p < store.size()) {
            ASSERT_EQ(store.at(p), model[static_cast<std::size_t>(p)]) << "at " << p;
        }
        const Position l = line(random);
        ASSERT_EQ(store.lineStart(l), starts[static_cast<std::size_t>(l)]) << "line " << l;
        ASSERT_EQ(store.lineLength(l), modelLineLength(model, starts, l)) << "line " << l;
    }
}

// A change said to turn `before` into `after` must be exactly the difference.
void expectChange(const std::u16string &before, const std::u16string &after,
                  rv::TextStore::Change change)
{
    // The bounds are checked first because substr throws when its start lies past the end, which
    // would hide a wrong change behind an exception.
    ASSERT_GE(change.at, 0);
    ASSERT_LE(change.at + change.removed, static_cast<Position>(before.size()));
    ASSERT_EQ(static_cast<Position>(before.size()) - change.removed + change.inserted,
              static_cast<Position>(after.size()));
    const auto at = static_cast<std::size_t>(change.at);
    // Rebuilds the new text from the old one and the change. With "abc", "aXYc" and the change {1,
    // 1, 2} it joins "a", then "XY" taken from the new text, then "c" from the old text past the
    // removed unit. The change need not be the smallest one that fits.
    EXPECT_EQ(before.substr(0, at) + after.substr(at, static_cast<std::size_t>(change.inserted)) +
                  before.substr(at + static_cast<std::size_t>(change.removed)),
              after);
}

// --- Edits against the model ---------------------------------------------

struct Replace
{
    // Replaces [from, to) in the folded text as the earlier edits of the same case have left it;
    // equal ends make a plain insert, and an empty text with unequal ends a plain removal.
    Position from;
    Position to;
    std::u16string_view with;
};

// The list and the inserted texts are written with raw line breaks, while the positions of the
// edits count folded ones.
struct EditCase
{
    const char *name;
    std::u16string_view list;
    std::vector<Replace> edits;
};

// Each row's positions follow from the edits before it. In "delete across piece boundaries",
// "0123456789" becomes "012XY3456789" and then "012XY345Z6789", so removing [2, 9) takes "2XY345Z"
// and leaves "016789". The cut begins and ends in the original text and covers both inserts.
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

// Each edit is made on both sides and the whole store is compared after every one, so a failure
// shows at the edit that caused it and not at the end of the row.
TEST_P(Edits, MatchTheModel)
{
    const EditCase &c = GetParam();
    rv::TextStore store;
    std::u16string model = fold(c.list);
    store.adopt(std::u16string(c.list));
    expectWhole(store, model);
    for (const Replace &e : c.edits) {
        const std::u16string before = model;
        // The store is given the raw text and must fold it by itself; the model takes the text
        // already folded.
        const std::u16string with = fold(e.with);
        model.replace(static_cast<std::size_t>(e.from), static_cast<std::size_t>(e.to - e.from),
                      with);
        const rv::TextStore::Change change = store.replace(e.from, e.to, e.with);
        // The inserted count is in folded units: pasting "x\r\ny" passes four units and must
        // report three.
        EXPECT_EQ(change, (rv::TextStore::Change{e.from, e.to - e.from,
                                                 static_cast<Position>(with.size())}));
        expectChange(before, model, change);
        expectWhole(store, model);
    }
    // Undo all of it, then redo all of it.
    const std::u16string edited = model;
    // How many undo steps the edits make is left open here, as this loop runs until none is left;
    // the undo cases further down count them.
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
    // Five kinds of break at forty offsets make 200 texts. Offsets 0 to 39 put the first break at
    // each place of an eight-unit block five times over.
    std::vector<std::u16string> texts;
    for (std::u16string_view br : {u"\r\n"sv, u"\r"sv, u"\n"sv, u"\r\r\n"sv, u"\n\r\n"sv}) {
        for (std::size_t offset = 0; offset < 40; ++offset) {
            std::u16string text(40, u'x');
            text.insert(offset, br);
            // The second break starts nine units after the first, so it falls one place further on
            // in its block. Near the end the place is cut to the size, as insert throws beyond it:
            // with CR LF at offset 39 the text has 42 units, and 48 becomes 42.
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
        // Both sides start from the same unfolded text, and the lists are const, so what adopt
        // does with its argument cannot change what the model is folded from.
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
        // The text is now "atypedb\ncd" and position 4 lies between p and e, so the paste also
        // splits the typed text in two.
        store.replace(4, 4, pastes[i]);
        std::u16string model = u"atypedb\ncd";
        model.insert(4, fold(pastes[i]));
        SCOPED_TRACE(testing::Message() << "text " << i);
        expectWhole(store, model);
        // Undo and redo put the folded paste back without folding it again, so the second
        // comparison would show lines or units that were lost on the way.
        ASSERT_TRUE(store.undo());
        ASSERT_TRUE(store.redo());
        expectWhole(store, model);
    }
}

// The list's own buffer is what the store reads: no copy on adopt, and one
// run for the whole list.
TEST(TextStoreAdopt, KeepsTheListsBufferAndHandsItOutInOneRun)
{
    std::u16string list;
    for (int i = 0; i < 1000; ++i)
        list += u"1 Ivanov Ivan 2500 RUS\r\n";
    // The address has to be read before the move. The list is far longer than what a string can
    // hold inside itself, so its text is in a block of its own, which a move can hand over.
    const char16_t *data = list.data();
    rv::TextStore store;
    const rv::TextStore::Change change = store.adopt(std::move(list));
    // Each line has 22 units and a CR LF, which folds to one: 1000 times 23 is 23000. The last
    // break opens an empty line, hence 1001 lines with the last one starting at 23000.
    EXPECT_EQ(change, (rv::TextStore::Change{0, 0, 23000}));
    std::vector<std::u16string_view> runs;
    // The callback returns false to go on to the next run and true to stop.
    store.forEachRun(0, store.size(), [&](std::u16string_view run) {
        runs.push_back(run);
        return false;
    });
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].data(), data);
    EXPECT_EQ(runs[0].size(), 23000u);
    EXPECT_EQ(store.lineCount(), 1001);
    EXPECT_EQ(store.lineStart(1000), 23000);
    EXPECT_EQ(store.lineLength(999), 22);
}

// A list as the reader decodes it: its codes with line breaks folded and
// indexed.
rv::ListText listOfCodes(std::string_view codes)
{
    rv::ListText list;
    // The codes are copied into the list's own room first and folded there in place, so the room
    // is sized for the raw codes and cut down to the folded length afterwards.
    unsigned char *const at = list.codes.extend(codes.size());
    std::copy(codes.begin(), codes.end(), at);
    bool afterCarriageReturn = false;
    // The flag carries a CR at the end of one call over to the next, and the last argument is
    // where this call's output starts in the whole text. With a single call they begin as false
    // and 0.
    list.codes.truncate(rv::foldLineBreaks(at, codes.size(), afterCarriageReturn, list.breaks, 0));
    return list;
}

// Codes folded in two calls, cut anywhere (a CR LF too, its CR the last
// code of the first call), read as the same codes folded in one.
TEST(TextStoreAdopt, CodesFoldedInTwoCallsAsInOne)
{
    std::string codes;
    for (std::string_view br : {"\r\n"sv, "\r"sv, "\n"sv, "\r\r\n"sv, "\n\r\n"sv})
        for (std::size_t offset = 0; offset < 20; ++offset)
            codes += std::string(offset, 'x') + std::string(br);
    const rv::ListText whole = listOfCodes(codes);
    const std::string_view folded(reinterpret_cast<const char *>(whole.codes.data()),
                                  whole.codes.size());
    // The cuts include 0 and codes.size(), so each of the two calls gets an empty range once and
    // must leave the flag and the breaks right.
    for (std::size_t cut = 0; cut <= codes.size(); ++cut) {
        std::string twice = codes;
        auto *const at = reinterpret_cast<unsigned char *>(twice.data());
        bool afterCarriageReturn = false;
        std::vector<std::uint32_t> breaks;
        const std::size_t first = rv::foldLineBreaks(at, cut, afterCarriageReturn, breaks, 0);
        // The second call gets the same flag and the same breaks. Its base is the folded length of
        // the first part and not the cut, because break positions count from the start of the
        // joined, folded text. Cut after the leading CR, the first call gives one LF and the
        // second must drop the LF it begins with.
        const std::size_t second =
            rv::foldLineBreaks(at + cut, codes.size() - cut, afterCarriageReturn, breaks,
                               static_cast<std::uint32_t>(first));
        // Each call folds towards the start of its own part, which leaves a gap from first to cut.
        // Erasing the gap joins the parts, and the resize drops what is left over behind the
        // second.
        twice.erase(first, cut - first);
        twice.resize(first + second);
        SCOPED_TRACE(testing::Message() << "cut at " << cut);
        EXPECT_EQ(twice, folded);
        EXPECT_EQ(breaks, whole.breaks);
        // The codes end in CR LF, so the last one seen is an LF and no CR may be pending.
        EXPECT_FALSE(afterCarriageReturn);
    }
}

std::u16string charactersOf(std::string_view codes)
{
    std::u16string text;
    // The cast to unsigned char matters where char is signed, as codes from 0x80 up would
    // otherwise be negative.
    for (const char c : codes)
        text += rv::fromCp1251(static_cast<unsigned char>(c));
    return text;
}

// A list kept as its one-byte codes reads as its characters everywhere: every
// code, line breaks of each kind at every offset of the folding's blocks, runs
// widened in blocks and stopped inside one; and it takes edits and undo.
TEST(TextStoreAdopt, AListOfCodesReadsAsItsCharacters)
{
    std::string codes;
    // The 256 codes hold an LF and a CR that are not next to each other, so each counts as a break
    // of its own, and the model has to be folded after the codes are turned into characters.
    for (int i = 0; i < 256; ++i)
        codes += static_cast<char>(i);
    for (std::string_view br : {"\r\n"sv, "\r"sv, "\n"sv, "\r\r\n"sv, "\n\r\n"sv})
        for (std::size_t offset = 0; offset < 20; ++offset)
            codes += std::string(offset, 'x') + std::string(br);
    while (codes.size() < 5000)
        codes += "\xC8\xE2\xE0\xED 2500\r\n";
    const std::u16string model = fold(charactersOf(codes));
    rv::TextStore store;
    const rv::TextStore::Change change = store.adopt(listOfCodes(codes));
    EXPECT_EQ(change, (rv::TextStore::Change{0, 0, static_cast<Position>(model.size())}));
    // One generator serves both sampled checks, so the second looks at other places than the
    // first.
    std::mt19937 random(7);
    expectSampled(store, model, random, 2000);
    EXPECT_EQ(store.text(), model);

    std::size_t stored = 0;
    store.forEachStoredRun(0, store.size(), [&](const rv::TextStore::StoredRun &run) {
        // A stored run points either to one-byte codes or to UTF-16 units. Before any edit all of
        // them must be codes, and their sizes must add up to the whole text, which shows that
        // nothing was widened for keeping.
        EXPECT_TRUE(run.codes && !run.units);
        stored += run.size;
        return false;
    });
    EXPECT_EQ(stored, model.size());
    std::u16string seen;
    // Starts inside the text and asks to stop once more than 3000 units have come. What was seen
    // must be an unbroken part of the model from 10 on, and shorter than the rest of it, which it
    // could not be if the list were widened in one go.
    store.forEachRun(10, store.size(), [&](std::u16string_view run) {
        seen += run;
        return seen.size() > 3000;
    });
    EXPECT_EQ(seen, model.substr(10, seen.size()));
    EXPECT_LT(seen.size(), model.size() - 10);

    // Ten units give way to eight: the inserted text has nine as written and its CR LF folds to
    // one. From here on, units in UTF-16 stand between stretches of codes, and reads have to cross
    // from one kind to the other.
    store.replace(300, 310, u"\u20AC typed\r\n");
    std::u16string edited = model;
    edited.replace(300, 10, u"\u20AC typed\n");
    expectSampled(store, edited, random, 2000);
    EXPECT_EQ(store.text(), edited);
    ASSERT_TRUE(store.undo());
    EXPECT_EQ(store.text(), model);
}

TEST(TextStoreAdopt, ReplacesEverythingAndClearsTheHistory)
{
    rv::TextStore store;
    store.adopt(u"abc");
    store.replace(1, 1, u"X");
    const std::uint64_t revision = store.revision();
    const rv::TextStore::Change change = store.adopt(u"de\nf");
    // The old text is "aXbc", so four units go and four come: adopting is reported as one change
    // over the whole text.
    EXPECT_EQ(change, (rv::TextStore::Change{0, 4, 4}));
    // The revision goes on from its old value and does not start again, so a revision remembered
    // from the earlier text cannot match the new one.
    EXPECT_GT(store.revision(), revision);
    EXPECT_FALSE(store.canUndo());
    EXPECT_FALSE(store.canRedo());
    EXPECT_FALSE(store.undo());
    expectWhole(store, u"de\nf");
}

TEST(TextStoreRuns, StopWhenAsked)
{
    rv::TextStore store;
    store.adopt(u"abcdef");
    store.replace(2, 2, u"XY");
    store.replace(6, 6, u"Z"); // ab XY cd Z ef
    std::u16string seen;
    int calls = 0;
    // Returning true on the second call ends the walk, so "b" and "XY" are seen and "cd" is not.
    // The first and last runs are cut to the range: [1, 8) starts in the middle of "ab" and ends
    // in the middle of "ef".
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
    // The answer still names the position asked for, with nothing removed or inserted, while the
    // revision and the undo history stay as they were.
    EXPECT_EQ(store.replace(2, 2, u""), (rv::TextStore::Change{2, 0, 0}));
    EXPECT_EQ(store.revision(), revision);
    EXPECT_FALSE(store.canUndo());
}

// --- A seeded random run ---------------------------------------------------

std::u16string randomText(std::mt19937 &random, std::size_t maxLength)
{
    // One unit in ten is a CR and three are LFs, so CR LF pairs, lone CRs and runs of breaks all
    // come up often, even in short texts.
    static const char16_t alphabet[] = u"ab c\u0416\u0436\r\n\n\n";
    std::uniform_int_distribution<std::size_t> length(0, maxLength);
    // The array has a terminating zero after its ten units, so the last index to draw is its size
    // less two.
    std::uniform_int_distribution<std::size_t> unit(0, std::size(alphabet) - 2);
    std::u16string text(length(random), u' ');
    for (char16_t &c : text)
        c = alphabet[unit(random)];
    return text;
}

// Every step is its own undo step here, so undo and redo must walk the
// model's history exactly.
TEST(TextStoreRandom, EditsUndoAndRedoMatchTheModel)
{
    std::mt19937 random(20261222);
    std::u16string list;
    for (int i = 0; i < 300; ++i)
        list += randomText(random, 12) + u"\r\n";
    rv::TextStore store;
    store.adopt(list);
    // history holds the text after each step and now is the place of the current one: undo moves
    // it down, redo moves it up, and an edit cuts off what lies above it.
    std::vector<std::u16string> history{fold(list)};
    std::size_t now = 0;
    for (int step = 0; step < 4000; ++step) {
        // This is a reference into the vector, so it must not be used after the push_back below,
        // which may move the texts.
        const std::u16string &model = history[now];
        const int what = std::uniform_int_distribution<int>(0, 9)(random);
        std::u16string after;
        // With a single text in the history there is nothing to undo or redo, so the step is an
        // edit whatever was drawn. Otherwise six in ten are edits and two each are undo and redo.
        if (what < 6 || history.size() == 1) {
            const auto size = static_cast<Position>(model.size());
            Position from = std::uniform_int_distribution<Position>(0, size)(random);
            Position to =
                std::min(size, from + std::uniform_int_distribution<Position>(0, 20)(random));
            // One kind of step removes up to 2000 units, so that it runs over many pieces; the
            // next kind, drawn as 1, inserts nothing and is a plain removal.
            if (what == 0)
                to =
                    std::min(size, from + std::uniform_int_distribution<Position>(0, 2000)(random));
            const std::u16string with = randomText(random, what == 1 ? 0 : 8);
            after = model;
            after.replace(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from),
                          fold(with));
            const rv::TextStore::Change change = store.replace(from, to, with);
            expectChange(model, after, change);
            // The change decides as well as the text: replacing "a" by "a" leaves the text equal
            // but removes and inserts a unit, which counts as a step.
            if (after != model || change.removed > 0 || change.inserted > 0) {
                // Drops the texts above the current one, as the store drops its redo steps when an
                // edit follows an undo.
                history.resize(now + 1);
                history.push_back(after);
                ++now;
            }
        } else if (what < 8) {
            const auto restored = store.undo();
            // Undo must give a result exactly when an earlier text exists, so a step too many or
            // too few in the store shows here at once.
            ASSERT_EQ(restored.has_value(), now > 0);
            if (!restored)
                continue;
            --now;
            // The reference was bound before the index moved, so model is still the text before
            // the undo and history[now] the one after it.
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
        // A copy, unlike in the test above: it is still compared after undo and redo have moved
        // the index.
        const std::u16string model = history[now];
        const auto size = static_cast<Position>(model.size());
        const int what = std::uniform_int_distribution<int>(0, 11)(random);
        // Two draws in twelve first move the caret and then type there, as 0 and 1 also pass the
        // test for typing below. Three more type where the caret already is.
        if (what < 2)
            caret = std::uniform_int_distribution<Position>(0, size)(random);
        // The caret is kept from step to step, so it is cut to the present size before it is used.
        caret = std::min(caret, size);
        bool edited = false;
        if (what < 5) { // type one unit
            const char16_t typed = u"xy\u0416 "[std::uniform_int_distribution<int>(0, 3)(random)];
            // The last argument asks for the keystroke to be merged with the one before it. Enter
            // and paste below pass false and so begin a step of their own.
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
            // A paste of nothing over nothing leaves no step in the store, so it must not add a
            // text to the history either.
            edited = to > caret || !with.empty();
            store.replace(caret, to, with, false);
            // The caret moves by the folded length, since a pasted CR LF takes up one unit.
            caret += static_cast<Position>(fold(with).size());
        } else if (what == 9) {
            if (const auto restored = store.undo()) {
                const std::u16string text = store.text();
                // The nearest earlier text: a text may come again (typed and
                // deleted), and undo goes back the least it can.
                std::size_t earlier = now;
                // earlier is one more than the index compared, so that 0 can mean no match. If now
                // is 5 and the text stands at both 1 and 3, the search stops with earlier at 4 and
                // now becomes 3.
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
                // Redo takes the nearest later match in the same way. The search starts behind the
                // current text, so an equal current text does not count as the result.
                const auto later = std::find(history.begin() + static_cast<std::ptrdiff_t>(now) + 1,
                                             history.end(), text);
                ASSERT_NE(later, history.end()) << "step " << step;
                now = static_cast<std::size_t>(later - history.begin());
                caret = restored->caret;
                expectChange(model, text, restored->change);
            }
        } else {
            // Reached for the last draw, and also for Backspace at the start of the text and
            // Delete at its end, which have nothing to remove.
            store.breakMerge();
        }
        if (edited) {
            history.resize(now + 1);
            history.push_back(store.text());
            ++now;
        }
        ASSERT_GE(store.revision(), revision);
        revision = store.revision();
        SCOPED_TRACE(testing::Message() << "step " << step);
        // A merged run keeps one undo step but adds a text to the history for each key, so history
        // is longer than the store's list of steps and the number of undos is not compared.
        expectSampled(store, history[now], random, 8);
    }
    // Undo to the start, and redo to the last text.
    const std::u16string last = store.text();
    while (store.canUndo())
        store.undo();
    EXPECT_EQ(store.text(), history.front());
    while (store.canRedo())
        store.redo();
    EXPECT_EQ(store.text(), last);
}

// --- Undo steps and the caret ---------------------------------------------

// Each row's texts and carets after undo are what the toolkit's plain text
// box gives for the same keys (typing, Delete, Backspace, Enter, paste) and
// for a drop.

struct Action
{
    // For del and backspace the text gives the number of presses by its length; its units are
    // those expected to go, written out for the reader and not compared.
    enum Kind { type, del, backspace, enter, paste, over, breakRun, drop, undo } kind;
    Position at = 0;
    std::u16string_view text = {};
    Position to = 0; // over: end of the selection; drop: where the text goes
};

struct Undone
{
    std::u16string_view text;
    Position caret;
};

// The undos are listed from the latest step back to the adopted list, so their number is also the
// number of undo steps the actions must make.
struct UndoCase
{
    const char *name;
    std::u16string_view list;
    std::vector<Action> actions;
    std::vector<Undone> undos; // the text and caret after each undo, to the start
};

void act(rv::TextStore &store, const Action &a)
{
    switch (a.kind) {
    case Action::type: // one keystroke a unit
        for (std::size_t i = 0; i < a.text.size(); ++i) {
            // Each unit goes in behind the one before it, as typing does: "xyz" at 3 is typed at
            // 3, 4 and 5.
            const Position p = a.at + static_cast<Position>(i);
            store.replace(p, p, a.text.substr(i, 1), true);
        }
        break;
    case Action::del:
        for (std::size_t i = 0; i < a.text.size(); ++i) // a.text: one char a press
            store.replace(a.at, a.at + 1, u"", true);
        break;
    case Action::backspace:
        for (std::size_t i = 0; i < a.text.size(); ++i)
            store.replace(a.at - static_cast<Position>(i) - 1, a.at - static_cast<Position>(i), u"",
                          true);
        break;
    case Action::enter:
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
        // The drop point is handed to the step before any edit; it is the caret that undoing a
        // move to another place gives back.
        store.beginStep(a.to);
        const auto n = static_cast<Position>(a.text.size());
        store.replace(a.at, a.at + n, u"");
        // Removing the text first shifts what follows it. Moving "ab" from 0 to 5 in "abcdef"
        // leaves "cdef", so the text goes in at 5 - 2 = 3 and gives "cdeabf". The drop point must
        // not lie strictly inside the moved text, as the subtraction would then give a place
        // before the gap.
        const Position target = a.to > a.at ? a.to - n : a.to;
        store.replace(target, target, a.text);
        store.endStep();
        break;
    }
    }
}

using A = Action;

// A row is traced through act. In "a delete run stops at text typed elsewhere", typing X gives
// "abcXdef" and three presses of Delete at 1 leave "adef". The first undo brings back the X alone,
// the second "bc" and the third takes the X out again. No row ends with an undo, as the test
// expects nothing to be left for redo after walking back.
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
    store.adopt(std::u16string(c.list));
    for (const Action &a : c.actions)
        act(store, a);
    const std::u16string edited = store.text();
    // Collects the edited text and then the text after each undo, so that redo can be checked
    // against the same texts in the opposite order.
    std::vector<std::u16string> texts{edited};
    for (const Undone &u : c.undos) {
        ASSERT_TRUE(store.canUndo());
        const auto restored = store.undo();
        ASSERT_TRUE(restored);
        EXPECT_EQ(store.text(), u.text);
        EXPECT_EQ(restored->caret, u.caret) << "after undo to \"" << testing::PrintToString(u.text);
        // Undo leaves a caret and no selection, so both ends are the same.
        EXPECT_EQ(restored->anchor, restored->caret);
        expectChange(texts.back(), store.text(), restored->change);
        texts.push_back(store.text());
    }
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

// The caret is the one redo gives and not the one undo gives: for "xy" typed at 1 it is 1 + 2 = 3.
struct RedoCase
{
    const char *name;
    std::u16string_view list;
    std::vector<Action> actions;
    Position caret; // after undo and redo of the last step
};

// Positions are in folded units after the step: "x\ny\n" pasted at 1 ends at 5, and the drop goes
// in at 3 with two units, which also ends at 5.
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
    for (int i = 0; i < 5000; ++i)
        list += u"1 Ivanov 2500\n";
    rv::TextStore store;
    store.adopt(list);
    // The X goes to the start of the second line and splits the list, so that the removal below
    // runs over several pieces.
    store.replace(14, 14, u"X");
    store.replace(0, store.size(), u"", true);
    EXPECT_TRUE(store.empty());
    EXPECT_EQ(store.lineCount(), 1);
    const auto undone = store.undo();
    ASSERT_TRUE(undone);
    // 5000 lines of 14 units and the X make 70001. The caret comes back at the end of the restored
    // text, and undo leaves the X in, as typing it was a step of its own.
    EXPECT_EQ(undone->change, (rv::TextStore::Change{0, 0, 70001}));
    EXPECT_EQ(undone->caret, 70001);
    list.insert(14, u"X");
    EXPECT_EQ(store.text(), list);
    EXPECT_EQ(store.lineCount(), 5001);
    ASSERT_TRUE(store.redo());
    EXPECT_TRUE(store.empty());
}

// --- Edits the store cannot take ------------------------------------------

// A store with a history to keep: a paste over a selection, a typing run, a
// removal, a paste, and the last two undone, so that redo has steps.
void makeHistory(rv::TextStore &store)
{
    // Leaves undo with two steps, the paste and the typing of "AB" that ends at 2, and redo with
    // two, the removal and "xyz". A failed attempt can therefore damage either side and be
    // noticed.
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
    // -1 means that no undo or redo gave a caret for this entry.
    Position caret = -1;
    // Compares all the members, while PrintTo shows the text and the caret; two entries that
    // differ in a flag or the line count are printed alike.
    friend bool operator==(const Seen &, const Seen &) = default;
    friend void PrintTo(const Seen &seen, std::ostream *out)
    {
        *out << testing::PrintToString(seen.text) << " caret " << seen.caret;
    }
};

// This changes the store it looks at, so each store can be passed once and anything else to be
// compared, such as addedUnits, must be read before.
std::vector<Seen> behaviour(rv::TextStore &store)
{
    std::vector<Seen> seen;
    const auto look = [&](Position caret) {
        seen.push_back({store.text(), store.lineCount(), store.canUndo(), store.canRedo(), caret});
    };
    // Taken before the keystroke, because an edit drops the redo steps: whether there were any can
    // be seen in this entry and no longer in the next.
    look(-1);
    // Types where "AB" ended. If it joins that run, one undo takes out all three units; if not,
    // the walk below has one entry more.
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
    // May be null, when the attempt needs no edit before it.
    void (*first)(rv::TextStore &);
    void (*run)(rv::TextStore &, std::u16string_view paste);
    bool pastes;    // puts the long text in, so that the limit stops it
    // False for undo and redo, which are not required to allocate; if one does, the failure must
    // still leave the store as it was.
    bool allocates; // always: an allocation of it can be made to fail
};

// A removal and a paste as one step, taken back when the paste fails.
void removeAndPaste(rv::TextStore &s, std::u16string_view paste)
{
    // Stands outside the try block, so cancelStep runs only for a step that was really begun.
    s.beginStep(4);
    try {
        s.replace(0, 3, u"");
        s.replace(10, 10, paste);
    } catch (...) {
        // The removal may already have been made when the paste fails, so the step has to be
        // cancelled before the exception goes on. As this also runs when memory has run out,
        // cancelStep must itself get by without failing.
        s.cancelStep();
        throw;
    }
    s.endStep();
}

// Positions refer to the text that makeHistory leaves, in which the typing run ends at 2. The
// joining rows make their first edit so that the second one extends it: a backspace from 20
// follows one from 21, and a Delete at 20 follows another at 20.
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
    // The history holds 17 pasted and 2 typed units that undo still reaches, so even when the
    // undone "xyz" is given up, 150 more come to 169 and pass the limit. The short edits stay well
    // below it.
    constexpr Position limit = 160;
    const std::u16string paste(150, u'p');
    rv::TextStore store(limit);
    // The second store gets the same history but not the attempt, and shows how the first must
    // behave if the failure left no trace.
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
        // Has to come before the comparison of behaviour, which types into the store.
        EXPECT_EQ(store.addedUnits(), held);
        EXPECT_EQ(behaviour(store), behaviour(untouched));
        return;
    }
    // Attempts that put in no long text are expected to succeed and end here.
    EXPECT_FALSE(GetParam().pastes) << "a paste past the limit was taken";
}

// Memory running out at any one allocation of an edit, an undo or a redo
// leaves the store exactly as it was.
TEST_P(Failed, WithoutMemoryLeavesTheStoreAsItWas)
{
    const std::u16string paste(100000, u'p');
    int failures = 0;
    // Each round lets a later allocation fail, until n passes the last one the attempt makes and
    // it succeeds. The bound of 1000 keeps a mistake from looping for ever.
    for (std::size_t n = 0;; ++n) {
        ASSERT_LT(n, 1000u) << "the attempt never succeeded";
        // Both stores are built afresh in every round, because comparing their behaviour changes
        // them.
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
            // Lives inside the try block, so it is gone before the handler runs, and the
            // comparisons after it can allocate as usual.
            const rv::fixture::FailingAllocation failing(n);
            GetParam().run(store, paste);
            failed = failing.failed();
            // A failure that does not come out as an exception means that the attempt swallowed it
            // and went on with something missing.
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
        // Guards against a loop that proves nothing: without at least one failure, no failed
        // attempt was ever compared.
        EXPECT_GT(failures, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(TextStore, Failed, testing::ValuesIn(attempts), rv::fixture::CaseName());

// What no step reaches any more is given back: a paste undone stays for
// redo until an edit drops redo, and then room is made for another.
TEST(TextStoreAdded, WhatNoStepReachesIsGivenBack)
{
    const std::u16string paste(60000, u'p');
    // The limit has room for one paste of 60000 units and not for two, so the second can be taken
    // only when the first has been given back.
    rv::TextStore store(100000);
    store.adopt(u"Ivanov 2500\n");
    store.replace(0, 0, paste);
    EXPECT_GE(store.addedUnits(), 60000);
    ASSERT_TRUE(store.undo());
    EXPECT_GE(store.addedUnits(), 60000) << "redo still reaches the paste";
    // The edit drops the redo step, which was the last thing that reached the paste.
    store.replace(0, 0, u"x", true);
    EXPECT_LT(store.addedUnits(), 60000);
    EXPECT_FALSE(store.canRedo());
    // Undone and dropped again and again, the pastes never pass the limit.
    for (int i = 0; i < 5; ++i) {
        store.replace(1, 1, paste);
        ASSERT_TRUE(store.undo());
        // Drops the redo step that holds the paste, so the next round has room again. Without that
        // the second round would need 120000 units.
        store.replace(1, 1, u"y");
    }
    EXPECT_EQ(store.text(), u"xyyyyyIvanov 2500\n");
    // A paste of the whole text over itself is kept while undo reaches it:
    // the limit stops the second, and undone it is given back.
    store.replace(0, store.size(), paste);
    EXPECT_THROW(store.replace(0, store.size(), paste), std::system_error);
    ASSERT_TRUE(store.undo());
    // Makes the text 1 + 18 = 19 units long and drops the paste that was undone, so the next one
    // fits.
    store.replace(0, 0, u"z");
    store.replace(0, store.size(), paste);
    EXPECT_EQ(store.text(), paste);
    // Undoing takes out the 60000 units of the paste and brings back the 19 it replaced.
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
    // While the step is open its edits hide redo, but the undone paste is kept, since cancelling
    // has to bring it back.
    EXPECT_FALSE(store.canRedo());
    // Both edits come back as one change: the six units of "Petrov" go and the six of "Ivanov"
    // return.
    EXPECT_EQ(store.cancelStep(), (rv::TextStore::Change{0, 6, 6}));
    EXPECT_EQ(store.text(), u"Ivanov 2500\n");
    EXPECT_TRUE(store.canRedo());
    EXPECT_FALSE(store.canUndo());
    store.beginStep();
    store.replace(0, 6, u"");
    store.replace(0, 0, u"Petrov");
    store.endStep();
    EXPECT_FALSE(store.canRedo());
    // Ending the step is what finally drops redo, and with it the 50000 units that nothing else
    // reached.
    EXPECT_LT(store.addedUnits(), 50000);
    ASSERT_TRUE(store.undo());
    EXPECT_EQ(store.text(), u"Ivanov 2500\n");
}

// --- Find over the store ---------------------------------------------------

TEST(TextStoreFind, MatchesAPlainSearchOfTheWholeText)
{
    std::mt19937 random(1251);
    rv::TextStore store;
    std::u16string list;
    for (int i = 0; i < 200; ++i)
        list += randomText(random, 20) + u"\n";
    store.adopt(list);
    // Many pieces, so that matches span them.
    for (int i = 0; i < 300; ++i) {
        const Position at = std::uniform_int_distribution<Position>(0, store.size())(random);
        const Position to =
            std::min(store.size(), at + std::uniform_int_distribution<Position>(0, 3)(random));
        store.replace(at, to, randomText(random, 4));
    }
    const std::u16string text = store.text();
    for (int i = 0; i < 3000; ++i) {
        std::u16string needle;
        // Every third needle is cut from the text, so it is sure to occur somewhere, and at up to
        // 30 units it can span several pieces. The others are short random texts that may not
        // occur at all.
        if (i % 3 == 0) { // a piece of the text itself
            const std::size_t from =
                std::uniform_int_distribution<std::size_t>(0, text.size() - 1)(random);
            needle = text.substr(from, std::uniform_int_distribution<std::size_t>(1, 30)(random));
        } else {
            // The needle is folded because the store holds no CR, so one with a CR in it could not
            // match.
            needle = fold(randomText(random, 4));
            // An empty needle would match at any start in the plain search, so it is replaced by a
            // unit that can be searched for.
            if (needle.empty())
                needle = u"b";
        }
        // Starts are counted from 1, and the largest is one past the last unit, from where nothing
        // can be found.
        const std::int64_t start = std::uniform_int_distribution<std::int64_t>(
            1, static_cast<std::int64_t>(text.size()) + 1)(random);
        const std::size_t expected =
            std::u16string_view(text).find(needle, static_cast<std::size_t>(start - 1));
        // The result counts from 1 as well, which leaves 0 free to mean not found: a match at
        // index 0 gives 1.
        ASSERT_EQ(rv::findNextInStore(store, needle, start),
                  expected == std::u16string_view::npos ? 0
                                                        : static_cast<std::int64_t>(expected) + 1)
            << "needle " << testing::PrintToString(needle) << " from " << start;
    }
}

} // namespace
