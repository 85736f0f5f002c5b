// Find over the text store, in a list cut into many pieces, against a plain
// search of its whole text.

#include "ratingview/text/store.h"
#include "ratingview/text/storesearch.h"

#include "support/textmodel.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>

namespace {

using rv::fixture::fold;
using rv::fixture::randomText;

using Position = rv::TextStore::Position;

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
        if (i % 3 == 0) { // a piece of the text itself
            const std::size_t from =
                std::uniform_int_distribution<std::size_t>(0, text.size() - 1)(random);
            needle = text.substr(from, std::uniform_int_distribution<std::size_t>(1, 30)(random));
        } else {
            needle = fold(randomText(random, 4));
            if (needle.empty())
                needle.assign(1, u'b'); // assigning u"b" wakes a false -Wrestrict of GCC 12
        }
        const std::int64_t start = std::uniform_int_distribution<std::int64_t>(
            1, static_cast<std::int64_t>(text.size()) + 1)(random);
        const std::size_t expected =
            std::u16string_view(text).find(needle, static_cast<std::size_t>(start - 1));
        ASSERT_EQ(rv::findNextInStore(store, needle, start),
                  expected == std::u16string_view::npos ? 0
                                                        : static_cast<std::int64_t>(expected) + 1)
            << "needle " << testing::PrintToString(needle) << " from " << start;
    }
}

} // namespace
