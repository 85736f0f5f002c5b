#include "ratingview/search/find.h"
#include "ratingview/search/runs.h"
#include "ratingview/search/units.h"

#include "support/casename.h"
#include "support/searchtexts.h"
#include "support/textruns.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <utility>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace {

using rv::fixture::codesOf;
using rv::fixture::fibonacci;
using rv::fixture::MixedRuns;
using rv::fixture::PrintTo;
using rv::fixture::repeated;

// Feeds the pieces in order until the scanner knows its match, then says the
// text has ended, as the window runs a search over its lines.
std::int64_t feedThenFinish(rv::NextScanner &scanner,
                            const std::vector<std::u16string_view> &pieces)
{
    for (const std::u16string_view piece : pieces)
        if (const std::int64_t found = scanner.feed(piece))
            return found;
    return scanner.finish();
}

struct FindCase
{
    const char *name;
    std::u16string_view text;
    std::u16string_view needle;
    std::int64_t start;
    std::int64_t expected;
};

const FindCase findCases[] = {
    {"at the very start", u"Ivanov 2500", u"Ivanov", 1, 1},
    {"in the middle", u"1 Ivanov 2500", u"2500", 1, 10},
    {"from a later start", u"ab ab ab", u"ab", 2, 4},
    {"start on the match itself", u"ab ab ab", u"ab", 4, 4},
    {"non-overlapping, first", u"aaaa", u"aa", 1, 1},
    {"non-overlapping, after the first", u"aaaa", u"aa", 3, 3},
    {"non-overlapping, after the second", u"aaaa", u"aa", 5, 0},
    {"after the last occurrence", u"Ivanov Petrov", u"Ivanov", 2, 0},
    {"case differs", u"Ivanov", u"ivanov", 1, 0},
    {"needle longer than the rest", u"abc", u"bcd", 1, 0},
    {"empty needle within the text", u"abc", u"", 2, 2},
    {"empty needle at the last unit", u"abc", u"", 3, 3},
    {"empty needle one past the end", u"abc", u"", 4, 0},
    {"empty needle in an empty text", u"", u"", 1, 0},
    {"empty text", u"", u"a", 1, 0},
    {"start beyond the end", u"abc", u"c", 9, 0},
    {"needle with a line break", u"1 Ivanov\n2 Petrov", u"Ivanov\n2", 1, 3},
    {"Cyrillic", u"1 \u0418\u0432\u0430\u043D\u043E\u0432 2500", u"\u0432\u0430\u043D", 1, 4},
    {"Cyrillic case differs", u"\u0418\u0432\u0430\u043D", u"\u0438\u0432", 1, 0},
    {"no-break space is not a space", u"a\u00A0b", u"a b", 1, 0},
    // The box holds a line break as LF; a search text may come with others.
    {"needle with CR LF", u"1 Ivanov 2500\n2 Petrov", u"2500\r\n2", 1, 10},
    {"needle with a lone CR", u"1 Ivanov 2500\n2 Petrov", u"2500\r2", 1, 10},
    {"needle of a CR LF alone", u"ab\ncd", u"\r\n", 1, 3},
    {"needle ending in a lone CR", u"ab\ncd", u"b\r", 1, 2},
    {"needle with CR CR LF is two breaks", u"a\n\nb a\nb", u"a\r\r\nb", 1, 1},
    {"needle with LF CR is two breaks", u"a\nb a\n\nb", u"a\n\rb", 1, 5},
    {"needle with CR LF where the text has one break", u"a\nb", u"a\r\n\nb", 1, 0},
};

class FindNext : public testing::TestWithParam<FindCase>
{
};

// Each search runs with the needle as the window folds it.
TEST_P(FindNext, WholeText)
{
    const FindCase &c = GetParam();
    EXPECT_EQ(rv::findNext(c.text, rv::foldLineBreaks(c.needle), c.start), c.expected);
}

// The scanner fed in pieces of every small size, starting from the piece that
// holds the start as the window does, gives what the whole text gives.
TEST_P(FindNext, InPieces)
{
    const FindCase &c = GetParam();
    for (std::size_t size = 1; size <= c.text.size() + 1; ++size) {
        const std::size_t firstPiece =
            c.start >= 1
                ? std::min(static_cast<std::size_t>(c.start - 1) / size * size, c.text.size())
                : 0;
        std::vector<std::u16string_view> pieces;
        for (std::size_t at = firstPiece; at < c.text.size(); at += size)
            pieces.push_back(c.text.substr(at, size));
        rv::NextScanner scanner(rv::foldLineBreaks(c.needle), c.start,
                                static_cast<std::int64_t>(firstPiece) + 1);
        EXPECT_EQ(feedThenFinish(scanner, pieces), c.expected) << "pieces of " << size;
    }
}

// A reader that hands out [from, to) of `text` in runs of `run` units.
rv::RunReader runsOf(std::u16string_view text, std::size_t run)
{
    return [text, run](std::int64_t from, std::int64_t to,
                       const std::function<bool(std::u16string_view)> &take) {
        for (auto at = static_cast<std::size_t>(from); at < static_cast<std::size_t>(to); at += run)
            if (take(text.substr(at, std::min(run, static_cast<std::size_t>(to) - at))))
                return;
    };
}

// The text cut into spans searched on threads, each read in runs, gives what
// the whole text gives, whatever the span and run sizes.
TEST_P(FindNext, InSpansOnThreads)
{
    const FindCase &c = GetParam();
    const auto size = static_cast<std::int64_t>(c.text.size());
    const std::u16string needle = rv::foldLineBreaks(c.needle);
    for (std::int64_t span = 1; span <= 4; ++span)
        for (std::size_t run = 1; run <= 3; ++run)
            EXPECT_EQ(rv::findNextInRuns(size, needle, c.start, runsOf(c.text, run), span),
                      c.expected)
                << "spans of " << span << ", runs of " << run;
}

INSTANTIATE_TEST_SUITE_P(Cases, FindNext, testing::ValuesIn(findCases), rv::fixture::CaseName());

struct FoldCase
{
    const char *name;
    std::u16string_view needle;
    std::u16string_view folded;
};

const FoldCase foldCases[] = {
    {"empty", u"", u""},
    {"no break", u"Ivanov 2500", u"Ivanov 2500"},
    {"LF stays", u"a\nb", u"a\nb"},
    {"CR LF", u"2500\r\n2", u"2500\n2"},
    {"lone CR", u"2500\r2", u"2500\n2"},
    {"CR at the end", u"a\r", u"a\n"},
    {"CR LF at the start", u"\r\na", u"\na"},
    {"CR CR LF", u"a\r\r\nb", u"a\n\nb"},
    {"LF CR", u"a\n\rb", u"a\n\nb"},
    {"CR LF CR LF", u"\r\n\r\n", u"\n\n"},
    {"Cyrillic around a CR LF", u"\u0418\r\n\u0432", u"\u0418\n\u0432"},
    // Longer needles are folded eight units at a time: breaks at the ends
    // of those blocks and across them.
    {"CR LF ending the first block", u"Ivanov\r\n2500", u"Ivanov\n2500"},
    {"lone CR ending the first block", u"Ivanov \r2500", u"Ivanov \n2500"},
    {"CR LF across the join of two blocks", u"Ivanov \r\n2500", u"Ivanov \n2500"},
    {"no break in two blocks", u"Ivanov Ivan 2500", u"Ivanov Ivan 2500"},
    {"every kind in a long needle", u"1 Ivanov\r\n2 Petrov\r3 Sidorov\n\r\n4 Orlov\r",
     u"1 Ivanov\n2 Petrov\n3 Sidorov\n\n4 Orlov\n"},
};

class FoldLineBreaks : public testing::TestWithParam<FoldCase>
{
};

TEST_P(FoldLineBreaks, AsTheBoxHoldsThem)
{
    const FoldCase &c = GetParam();
    EXPECT_EQ(rv::foldLineBreaks(c.needle), c.folded);
}

INSTANTIATE_TEST_SUITE_P(Cases, FoldLineBreaks, testing::ValuesIn(foldCases),
                         rv::fixture::CaseName());

// A long text in lines, as the window feeds it: a match that spans the join
// of two scans and one far past 32767 are both found.
TEST(NextScanner, LongTextInLines)
{
    std::u16string text;
    std::vector<std::u16string> lines;
    for (int i = 0; i < 20000; ++i)
        lines.push_back(u"line " + std::u16string(static_cast<std::size_t>(i % 7), u'x'));
    lines.back() += u"Needle";
    lines.push_back(u"tail");
    std::vector<std::u16string_view> pieces;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        text += lines[i] + (i + 1 < lines.size() ? u"\n" : u"");
        pieces.push_back(lines[i]);
        if (i + 1 < lines.size())
            pieces.push_back(u"\n");
    }
    const std::u16string_view needles[] = {u"Needle\ntail", u"xxxxxx\nline"};
    for (std::u16string_view needle : needles) {
        for (std::int64_t start : {std::int64_t{1}, std::int64_t{40000}}) {
            rv::NextScanner scanner(needle, start, 1);
            const std::int64_t found = feedThenFinish(scanner, pieces);
            EXPECT_EQ(found, rv::findNext(text, needle, start));
            EXPECT_NE(found, 0);
        }
    }
}

// Pieces far longer than a scan, as a freshly loaded list arrives, mixed with
// short ones, and needles longer than a scan: the scanner finds what findNext
// finds on the joined text, from any start.
TEST(NextScanner, LongAndShortPiecesAgreeWithTheWholeText)
{
    std::mt19937 random(2029);
    std::u16string text;
    for (int i = 0; i < 120'000; ++i)
        text += u"ab\n"[random() % 3];
    const std::size_t pieceSizes[] = {1, 40'000, 3, 17'000, 2, 9, 30'000};
    for (int round = 0; round < 60; ++round) {
        const std::size_t length = round % 10 == 0 ? 20'000 : 1 + random() % 12;
        const std::size_t at = random() % (text.size() - length);
        const std::u16string needle = round % 7 == 0 ? u"abba\nbaab" : text.substr(at, length);
        const auto start = static_cast<std::int64_t>(1 + random() % text.size());
        const std::int64_t expected = rv::findNext(text, needle, start);
        std::vector<std::u16string_view> pieces;
        for (std::size_t from = 0, piece = static_cast<std::size_t>(round); from < text.size();
             ++piece) {
            const std::size_t size = pieceSizes[piece % std::size(pieceSizes)];
            pieces.push_back(std::u16string_view(text).substr(from, size));
            from += size;
        }
        rv::NextScanner scanner(needle, start, 1);
        EXPECT_EQ(feedThenFinish(scanner, pieces), expected)
            << "round " << round << ", needle of " << needle.size() << ", start " << start;
    }
}

// Long texts of few letters, so that matches fall on every span's edges,
// searched on up to eight threads.
TEST(FindNextInRuns, AgreesWithFindNextOnLongTexts)
{
    std::mt19937 random(20261222);
    for (int round = 0; round < 300; ++round) {
        std::u16string text(1000 + random() % 4000, u'a');
        for (char16_t &unit : text)
            unit = random() % 8 ? u'a' : u'b';
        std::u16string needle(random() % 5, u'a');
        for (char16_t &unit : needle)
            unit = random() % 3 ? u'a' : u'b';
        const auto start = static_cast<std::int64_t>(random() % (text.size() + 2));
        const auto span = static_cast<std::int64_t>(50 + random() % 500);
        EXPECT_EQ(rv::findNextInRuns(static_cast<std::int64_t>(text.size()), needle, start,
                                     runsOf(text, 1 + random() % 700), span),
                  rv::findNext(text, needle, start))
            << "round " << round;
    }
}

// The find tables over runs that alternate codes and UTF-16 units, every
// run and span size: a match spans runs of both kinds.
TEST_P(FindNext, InRunsOfCodesAndUnits)
{
    const FindCase &c = GetParam();
    const auto size = static_cast<std::int64_t>(c.text.size());
    const std::u16string needle = rv::foldLineBreaks(c.needle);
    for (std::size_t run = 1; run <= 3; ++run) {
        const MixedRuns runs(c.text, {run});
        for (std::int64_t span = 1; span <= 4; ++span)
            EXPECT_EQ(rv::findNextInTextRuns(size, needle, c.start, runs.reader(), span),
                      c.expected)
                << "runs of " << run << ", spans of " << span;
    }
}

// Texts and needles that make a plain scan compare the whole needle at
// nearly every position: one letter over and over, needles of that letter
// with one other, periodic ones, needles as long as the text. Each is held to
// the plain scan from several starts.
struct WorstCase
{
    const char *name;
    std::u16string text;
    std::u16string needle;
};

const WorstCase worstCases[] = {
    {"one letter, a needle ending in another", repeated(u"a", 30'000),
     repeated(u"a", 3'000) + u"b"},
    {"one letter, a needle starting with another", repeated(u"a", 30'000),
     u"b" + repeated(u"a", 3'000)},
    {"one letter, another in the needle's middle", repeated(u"a", 30'000),
     repeated(u"a", 1'500) + u"b" + repeated(u"a", 1'500)},
    {"one letter, a needle of it found at the start", repeated(u"a", 30'000),
     repeated(u"a", 3'000)},
    {"one letter, then the other at the end", repeated(u"a", 30'000) + u"b",
     repeated(u"a", 3'000) + u"b"},
    {"one Cyrillic letter, the needle with a Latin one", repeated(u"\u0436", 30'000),
     repeated(u"\u0436", 2'000) + u"z" + repeated(u"\u0436", 9)},
    {"a period of two, the needle breaking it at its end", repeated(u"ab", 15'000),
     repeated(u"ab", 1'500) + u"a"},
    {"a period of two, the needle breaking it in its middle", repeated(u"ab", 15'000),
     repeated(u"ab", 700) + u"aa" + repeated(u"ab", 700)},
    {"a period of two, found after the break",
     repeated(u"ab", 10'000) + u"b" + repeated(u"ab", 2'000), u"bb" + repeated(u"ab", 1'000)},
    {"near-misses a period of the needle apart", repeated(repeated(u"a", 99) + u"b", 300),
     repeated(u"a", 100)},
    {"the needle's own period, one unit off", repeated(u"aab", 10'000),
     repeated(u"aab", 1'000) + u"aaa"},
    {"the Fibonacci word, a long prefix changed at its end", fibonacci(30'000),
     fibonacci(4'000).substr(0, 3'999) + u"c"},
    {"the Fibonacci word, a long piece of it found", fibonacci(30'000),
     fibonacci(30'000).substr(12'345, 3'000)},
    {"the needle as long as the text, its last unit differs", repeated(u"a", 20'000),
     repeated(u"a", 19'999) + u"b"},
    {"the needle as long as the text, its first unit differs", repeated(u"a", 20'000),
     u"b" + repeated(u"a", 19'999)},
    {"the needle as long as the text, the same", repeated(u"ab", 10'000), repeated(u"ab", 10'000)},
    {"the needle one unit longer than the text", repeated(u"a", 20'000), repeated(u"a", 20'001)},
    // Longer than the filter's stretch for the two-way search, with short
    // needles, so that the filter gives up, the two-way search takes a
    // stretch and the filter comes back, more than once.
    {"a long repetitive text, then real text with the match",
     repeated(u"a", 300'000) + u" 1 Ivanov, Ivan 2500" + repeated(u"a", 100'000), u"a Ivan"},
    {"a long repetitive text, short needle that never matches", repeated(u"aaab", 100'000),
     repeated(u"a", 20) + u"b"},
    {"repetitive stretches between real text", repeated(repeated(u"a", 70'000) + u"xyz", 6),
     repeated(u"a", 40) + u"xy" + u"za"},
};

class WorstCases : public testing::TestWithParam<WorstCase>
{
};

// The starts each row is searched from: the start, a few within, near the
// end, and past it.
std::vector<std::int64_t> startsWithin(std::size_t size)
{
    const auto n = static_cast<std::int64_t>(size);
    return {1, 2, n / 3, n / 2 + 1, n - 1, n, n + 1};
}

TEST_P(WorstCases, EveryScanGivesThePlainScansPositions)
{
    const WorstCase &c = GetParam();
    for (const std::int64_t start : startsWithin(c.text.size())) {
        const auto from = static_cast<std::size_t>(std::max<std::int64_t>(start - 1, 0));
        const std::size_t expected = std::u16string_view(c.text).find(c.needle, from);
        for (const rv::UnitScan scan : rv::unitScans())
            EXPECT_EQ(rv::findUnitsBy(scan, c.text, c.needle, from), expected)
                << "scan " << static_cast<int>(scan) << ", start " << start;
        EXPECT_EQ(rv::findNext(c.text, c.needle, start),
                  expected == std::u16string_view::npos ? 0
                                                        : static_cast<std::int64_t>(expected) + 1)
            << "start " << start;
    }
}

// The same texts as one-byte codes, where every character has one.
TEST_P(WorstCases, CodesGiveThePlainScansPositions)
{
    const WorstCase &c = GetParam();
    const std::vector<unsigned char> text = codesOf(c.text);
    const std::vector<unsigned char> needle = codesOf(c.needle);
    for (const std::int64_t start : startsWithin(c.text.size())) {
        const auto from = static_cast<std::size_t>(std::max<std::int64_t>(start - 1, 0));
        const std::size_t expected = std::u16string_view(c.text).find(c.needle, from);
        for (const rv::UnitScan scan : rv::unitScans())
            EXPECT_EQ(rv::findCodesBy(scan, text, needle, from), expected)
                << "scan " << static_cast<int>(scan) << ", start " << start;
    }
}

// Fed in pieces short and long, and read in runs of both kinds cut into
// spans on threads, the rows give what the whole text gives.
TEST_P(WorstCases, PiecesAndSpansGiveTheWholeTextsPositions)
{
    const WorstCase &c = GetParam();
    const MixedRuns runs(c.text, {1, 7, 5'000, 3, 40'000, 64});
    const auto size = static_cast<std::int64_t>(c.text.size());
    for (const std::int64_t start : startsWithin(c.text.size())) {
        const std::int64_t expected = rv::findNext(c.text, c.needle, start);
        rv::NextScanner scanner(c.needle, start, 1);
        EXPECT_EQ(rv::fixture::feedAll(scanner, runs.runs()), expected)
            << "pieces, start " << start;
        for (const std::int64_t span : {std::int64_t{1'000}, rv::defaultSpanUnits})
            EXPECT_EQ(rv::findNextInTextRuns(size, c.needle, start, runs.reader(), span), expected)
                << "spans of " << span << ", start " << start;
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, WorstCases, testing::ValuesIn(worstCases), rv::fixture::CaseName());

// Every scan this machine runs agrees with the scalar one for needles of every
// short length, at every start, near the ends of the text and with many
// near-misses; texts up to 70 units reach the steps of each width and the
// scalar finish after them.
TEST(FindUnits, EveryScanAgreesWithTheScalarScan)
{
    for (const rv::UnitScan scan : rv::unitScans()) {
        SCOPED_TRACE(scan == rv::UnitScan::Scalar ? "scalar scan"
                     : scan == rv::UnitScan::Sse2 ? "SSE2 scan"
                                                  : "AVX2 scan");
        std::mt19937 random(1251);
        for (int round = 0; round < 200; ++round) {
            std::u16string text;
            const std::size_t size = random() % 70;
            for (std::size_t i = 0; i < size; ++i)
                text += u"ab\u0410"[random() % 3];
            std::u16string needle;
            const std::size_t length = 1 + random() % 6;
            for (std::size_t i = 0; i < length; ++i)
                needle += u"ab\u0410"[random() % 3];
            for (std::size_t from = 0; from <= text.size(); ++from)
                ASSERT_EQ(rv::findUnitsBy(scan, text, needle, from),
                          rv::findUnitsPlain(text, needle, from))
                    << "round " << round << ", from " << from;
        }
    }
}

// The vector scans are built wherever the processor has them, so that the
// test above holds them; findUnits() uses the widest.
TEST(FindUnits, TheVectorScansAreBuilt)
{
    const auto scans = rv::unitScans();
    ASSERT_FALSE(scans.empty());
    EXPECT_EQ(scans.front(), rv::UnitScan::Scalar);
#if defined(__x86_64__) || defined(_M_X64)
    EXPECT_NE(std::find(scans.begin(), scans.end(), rv::UnitScan::Sse2), scans.end());
    if (__builtin_cpu_supports("avx2")) {
        EXPECT_EQ(scans.back(), rv::UnitScan::Avx2);
    }
#endif
}

} // namespace
