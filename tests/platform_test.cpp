#include "ratingview/platform/cp1251.h"
#include "ratingview/platform/drive.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <iconv.h>
#include <optional>

namespace {

// glibc's own Windows-1251 converter, an independent source for the table.
std::optional<char16_t> iconvWindows1251(unsigned char code)
{
    iconv_t converter = iconv_open("UTF-16LE", "WINDOWS-1251");
    if (converter == reinterpret_cast<iconv_t>(-1))
        return std::nullopt;
    char in[1] = {static_cast<char>(code)};
    unsigned char out[4] = {};
    char *inPtr = in;
    char *outPtr = reinterpret_cast<char *>(out);
    std::size_t inLeft = 1, outLeft = sizeof out;
    const std::size_t result = iconv(converter, &inPtr, &inLeft, &outPtr, &outLeft);
    iconv_close(converter);
    if (result == static_cast<std::size_t>(-1) || sizeof out - outLeft != 2)
        return std::nullopt;
    return static_cast<char16_t>(out[0] | out[1] << 8);
}

TEST(Cp1251, EveryCodeMatchesIconv)
{
    for (int code = 0; code < 256; ++code) {
        SCOPED_TRACE(code);
        const std::optional<char16_t> expected = iconvWindows1251(static_cast<unsigned char>(code));
        if (code == 0x98) {
            // Undefined in the code page: iconv refuses it, the table keeps it as U+0098.
            EXPECT_FALSE(expected.has_value());
            EXPECT_EQ(rv::fromCp1251(0x98), u'\u0098');
            continue;
        }
        ASSERT_TRUE(expected.has_value());
        EXPECT_EQ(rv::fromCp1251(static_cast<unsigned char>(code)), *expected);
    }
}

TEST(Cp1251, CyrillicLetters)
{
    EXPECT_EQ(rv::fromCp1251(0xC0), u'\u0410'); // А
    EXPECT_EQ(rv::fromCp1251(0xFF), u'\u044F'); // я
    EXPECT_EQ(rv::fromCp1251(0xA8), u'\u0401'); // Ё
    EXPECT_EQ(rv::fromCp1251(0xB8), u'\u0451'); // ё
    EXPECT_EQ(rv::fromCp1251(0xB9), u'\u2116'); // №
}

class HostPath : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (const char *value = std::getenv("RATINGVIEW_DRIVE_C"))
            saved_ = value;
    }
    void TearDown() override
    {
        if (saved_)
            setenv("RATINGVIEW_DRIVE_C", saved_->c_str(), 1);
        else
            unsetenv("RATINGVIEW_DRIVE_C");
    }
    std::optional<std::string> saved_;
};

TEST_F(HostPath, MapsDriveCToTheConfiguredFolder)
{
    struct Case
    {
        const char *name;
        const char *driveC; // nullptr: not set
        const char *windowsPath;
        const char *expected;
    };
    const Case cases[] = {
        {"unset means WSL's mount", nullptr, "C:\\Varnoquist\\loz.lxz",
         "/mnt/c/Varnoquist/loz.lxz"},
        {"empty means unset", "", "C:\\Varnoquist\\tix.lxz", "/mnt/c/Varnoquist/tix.lxz"},
        {"configured folder", "/srv/base", "C:\\Varnoquist\\loz.lxz",
         "/srv/base/Varnoquist/loz.lxz"},
        {"trailing slash dropped", "/srv/base/", "C:\\Varnoquist\\loz.lxz",
         "/srv/base/Varnoquist/loz.lxz"},
        {"root folder", "/", "C:\\Varnoquist\\loz.lxz", "/Varnoquist/loz.lxz"},
        {"lower-case drive letter", "/d", "c:\\x", "/d/x"},
        {"folder with spaces", "/a b", "C:\\V q\\f.lxz", "/a b/V q/f.lxz"},
        {"other drives are not mapped", "/d", "D:\\x", "D:/x"},
        {"backslash in the folder's name kept", "/srv/a\\b", "C:\\V\\f.lxz", "/srv/a\\b/V/f.lxz"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.driveC)
            setenv("RATINGVIEW_DRIVE_C", c.driveC, 1);
        else
            unsetenv("RATINGVIEW_DRIVE_C");
        EXPECT_EQ(rv::hostPath(c.windowsPath), c.expected);
    }
}

} // namespace
