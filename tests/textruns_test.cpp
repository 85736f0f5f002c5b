// The search over a text held as runs of one-byte codes and UTF-16 units: a
// match may span runs of either kind, and a code matches only the character
// its code page gives it.
#include "ratingview/search/find.h"
#include "ratingview/search/runs.h"

#include "support/casename.h"
#include "support/textruns.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

using rv::fixture::MixedRuns;
using rv::fixture::PrintTo;

struct RunsCase
{
    const char *name;
    std::vector<MixedRuns::Part> parts;
    std::u16string_view needle;
    std::int64_t start;
    std::int64_t expected;
};

const RunsCase runsCases[] = {
    {"from codes into units", {{true, u"1 Iva"}, {false, u"nov 2500"}}, u"Ivanov", 1, 3},
    {"from units into codes", {{false, u"Iv"}, {true, u"anov"}}, u"Ivanov", 1, 1},
    {"over codes, units and codes", {{true, u"ab"}, {false, u"c"}, {true, u"de"}}, u"bcd", 1, 2},
    {"a character without a code, from the units",
     {{true, u"ab"}, {false, u"\u263A"}, {true, u"cd"}},
     u"b\u263Ac",
     1,
     2},
    {"a character without a code, never within codes", {{true, u"abc"}}, u"\u263A", 1, 0},
    {"Cyrillic codes", {{true, u"1 \u0418\u0432\u0430\u043D"}}, u"\u0432\u0430", 1, 4},
    {"a code is its code page's character, not Latin-1", {{true, u"\u0430"}}, u"\u00E0", 1, 0},
    {"the code the code page leaves undefined", {{true, u"a\u0098b"}}, u"\u0098", 1, 2},
    {"after a match across kinds", {{true, u"aXa"}, {false, u"Xa"}, {true, u"X"}}, u"aX", 2, 3},
    {"the last one, across kinds", {{true, u"aXa"}, {false, u"Xa"}, {true, u"X"}}, u"aX", 4, 5},
    {"an empty needle in codes", {{true, u"abc"}}, u"", 2, 2},
    {"an empty run between", {{true, u"ab"}, {false, u""}, {true, u"cd"}}, u"bc", 1, 2},
};

class TextRuns : public testing::TestWithParam<RunsCase>
{
};

// Fed to the scanner, and read in spans on threads, the runs give what the
// whole text in UTF-16 gives.
TEST_P(TextRuns, FindAsTheWholeTextInUtf16)
{
    const RunsCase &c = GetParam();
    std::u16string whole;
    for (const auto &part : c.parts)
        whole += part.second;
    EXPECT_EQ(rv::findNext(whole, c.needle, c.start), c.expected) << "the row itself";
    const MixedRuns runs(c.parts);
    rv::NextScanner scanner(c.needle, c.start, 1);
    EXPECT_EQ(rv::fixture::feedAll(scanner, runs.runs()), c.expected) << "fed";
    for (std::int64_t span = 1; span <= 3; ++span)
        EXPECT_EQ(rv::findNextInTextRuns(static_cast<std::int64_t>(whole.size()), c.needle, c.start,
                                         runs.reader(), span),
                  c.expected)
            << "spans of " << span;
}

// Searched a stretch of match starts at a time from the start, as the window
// searches ahead while it waits for a press, the first stretch that holds a
// match gives the one the whole text gives.
TEST_P(TextRuns, FindStretchByStretch)
{
    const RunsCase &c = GetParam();
    std::int64_t size = 0;
    for (const auto &part : c.parts)
        size += static_cast<std::int64_t>(part.second.size());
    const MixedRuns runs(c.parts);
    const rv::PreparedNeedle needle(c.needle);
    for (std::int64_t stretch = 1; stretch <= 3; ++stretch) {
        std::int64_t found = 0;
        for (std::int64_t at = c.start; found == 0 && at <= size; at += stretch)
            found = rv::findNextInStretch(size, needle, at, at + stretch - 1, runs.reader());
        EXPECT_EQ(found, c.expected) << "stretches of " << stretch;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, TextRuns, testing::ValuesIn(runsCases), rv::fixture::CaseName());

} // namespace
