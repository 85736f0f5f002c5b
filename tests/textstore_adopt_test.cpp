// A list adopted by the text store: its own buffer kept and handed out in
// one run, a list of one-byte codes folded in pieces and read as its
// characters, and an adopt that replaces everything and its history.

#include "ratingview/platform/cp1251.h"
#include "ratingview/text/listtext.h"
#include "ratingview/text/store.h"

#include "support/textmodel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

using namespace std::string_view_literals;

namespace {

using rv::fixture::expectSampled;
using rv::fixture::expectWhole;
using rv::fixture::fold;

using Position = rv::TextStore::Position;

// The list's own buffer is what the store reads: no copy on adopt, and one
// run for the whole list.
TEST(TextStoreAdopt, KeepsTheListsBufferAndHandsItOutInOneRun)
{
    std::u16string list;
    for (int i = 0; i < 1000; ++i)
        list += u"1 Ivanov Ivan 2500 RUS\r\n";
    const char16_t *data = list.data();
    rv::TextStore store;
    const rv::TextStore::Change change = store.adopt(std::move(list));
    EXPECT_EQ(change, (rv::TextStore::Change{0, 0, 23000}));
    std::vector<std::u16string_view> runs;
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
    unsigned char *const at = list.codes.extend(codes.size());
    std::copy(codes.begin(), codes.end(), at);
    bool afterCarriageReturn = false;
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
    for (std::size_t cut = 0; cut <= codes.size(); ++cut) {
        std::string twice = codes;
        auto *const at = reinterpret_cast<unsigned char *>(twice.data());
        bool afterCarriageReturn = false;
        std::vector<std::uint32_t> breaks;
        const std::size_t first = rv::foldLineBreaks(at, cut, afterCarriageReturn, breaks, 0);
        const std::size_t second =
            rv::foldLineBreaks(at + cut, codes.size() - cut, afterCarriageReturn, breaks,
                               static_cast<std::uint32_t>(first));
        twice.erase(first, cut - first);
        twice.resize(first + second);
        SCOPED_TRACE(testing::Message() << "cut at " << cut);
        EXPECT_EQ(twice, folded);
        EXPECT_EQ(breaks, whole.breaks);
        EXPECT_FALSE(afterCarriageReturn);
    }
}

std::u16string charactersOf(std::string_view codes)
{
    std::u16string text;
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
    std::mt19937 random(7);
    expectSampled(store, model, random, 2000);
    EXPECT_EQ(store.text(), model);

    std::size_t stored = 0;
    store.forEachStoredRun(0, store.size(), [&](const rv::TextStore::StoredRun &run) {
        EXPECT_TRUE(run.codes && !run.units);
        stored += run.size;
        return false;
    });
    EXPECT_EQ(stored, model.size());
    std::u16string seen;
    store.forEachRun(10, store.size(), [&](std::u16string_view run) {
        seen += run;
        return seen.size() > 3000;
    });
    EXPECT_EQ(seen, model.substr(10, seen.size()));
    EXPECT_LT(seen.size(), model.size() - 10);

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
    EXPECT_EQ(change, (rv::TextStore::Change{0, 4, 4}));
    EXPECT_GT(store.revision(), revision);
    EXPECT_FALSE(store.canUndo());
    EXPECT_FALSE(store.canRedo());
    EXPECT_FALSE(store.undo());
    expectWhole(store, u"de\nf");
}

} // namespace
