#include "ratingview/base/reader.h"
#include "ratingview/config.h"

#include "basewriter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// The UTF-8 form of a text read from a base: every character of Windows-1251
// lies in the Basic Multilingual Plane, so one to three bytes each.
std::string toUtf8(std::u16string_view text)
{
    std::string bytes;
    for (const char16_t ch : text) {
        if (ch < 0x80) {
            bytes += static_cast<char>(ch);
        } else if (ch < 0x800) {
            bytes += static_cast<char>(0xC0 | ch >> 6);
            bytes += static_cast<char>(0x80 | (ch & 0x3F));
        } else {
            bytes += static_cast<char>(0xE0 | ch >> 12);
            bytes += static_cast<char>(0x80 | (ch >> 6 & 0x3F));
            bytes += static_cast<char>(0x80 | (ch & 0x3F));
        }
    }
    return bytes;
}

} // namespace

// What the program shows from the bundled sample, read with the key this build
// reads with: the plain list it was made from, each line ended by CR LF.
TEST(Sample, ReadsWithTheBuildKeyAsThePlainList)
{
    std::ifstream in(RATINGVIEW_SAMPLE_LIST, std::ios::binary);
    ASSERT_TRUE(in) << RATINGVIEW_SAMPLE_LIST;
    std::string expected;
    for (std::istreambuf_iterator<char> it(in), end; it != end; ++it) {
        if (*it == '\n')
            expected += '\r';
        expected += *it;
    }
    ASSERT_GT(expected.size(), 1000u);

    rv::fixture::ScopedDriveC driveCSetting;
    driveCSetting.set(RATINGVIEW_SAMPLE_DRIVE_C);
    const std::string shown = toUtf8(rv::readBase(rv::builtInKey));
    EXPECT_EQ(shown, expected) << "key " << rv::builtInKey;
}
