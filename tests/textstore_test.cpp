#include "ratingview/text/store.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(TextStore, AdoptFoldsEveryKindOfLineBreak)
{
    rv::TextStore store;
    store.adopt(u"a\r\nb\rc\nd");
    EXPECT_EQ(store.text(), u"a\nb\nc\nd");
    EXPECT_EQ(store.lineCount(), 4);
    EXPECT_EQ(store.lineStart(2), 4);
    EXPECT_EQ(store.lineLength(2), 1);
    EXPECT_EQ(store.lineOf(5), 2);
}

} // namespace
