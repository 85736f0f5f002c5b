#include "ratingview/platform/cp1251.h"
#include "ratingview/platform/desktop.h"
#include "ratingview/platform/drive.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <iconv.h>
#include <map>
#include <optional>
#include <string>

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

// The variables prepareDesktop() reads and sets, kept and put back around
// each case.
class Desktop : public ::testing::Test
{
protected:
    static constexpr const char *variables[] = {
        "DISPLAY",
        "WAYLAND_DISPLAY",
        "QT_QPA_PLATFORM",
        "XDG_SESSION_TYPE",
        "XDG_RUNTIME_DIR",
        "HOME",
        "DBUS_SESSION_BUS_ADDRESS",
    };
    void SetUp() override
    {
        for (const char *name : variables)
            if (const char *value = std::getenv(name))
                saved_[name] = value;
    }
    void TearDown() override { restore(); }
    void restore()
    {
        for (const char *name : variables) {
            if (const auto it = saved_.find(name); it != saved_.end())
                setenv(name, it->second.c_str(), 1);
            else
                unsetenv(name);
        }
    }
    std::map<std::string, std::string> saved_;
};

TEST_F(Desktop, LooksForTheDisplayWhereTheToolkitWill)
{
    struct Case
    {
        const char *name;
        std::map<std::string, std::string> set; // all others of `variables` unset
        bool found;
        const char *looked; // all places looked at, "; " between
    };
    const Case cases[] = {
        {"nothing set", {}, false, "DISPLAY is not set; WAYLAND_DISPLAY is not set"},
        {"an X display that is not there",
         {{"DISPLAY", ":4095"}},
         false,
         "the X display :4095 does not answer; WAYLAND_DISPLAY is not set"},
        {"a Wayland display that is not there",
         {{"WAYLAND_DISPLAY", "/nonexistent/wayland-7"}},
         false,
         "the Wayland display /nonexistent/wayland-7 does not answer; DISPLAY is not set"},
        {"a platform that needs no display", {{"QT_QPA_PLATFORM", "offscreen"}}, true, ""},
        {"X11 asked for, with its options",
         {{"QT_QPA_PLATFORM", "xcb:nograb"}},
         false,
         "DISPLAY is not set"},
        {"a list ending in one that needs none",
         {{"QT_QPA_PLATFORM", "wayland;offscreen"}},
         true,
         ""},
    };
    char program[] = "ratingview";
    char *argv[] = {program, nullptr};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (const char *name : variables)
            unsetenv(name);
        for (const auto &[name, value] : c.set)
            setenv(name.c_str(), value.c_str(), 1);
        const rv::DisplaySearch search = rv::prepareDesktop(1, argv);
        EXPECT_EQ(search.found, c.found);
        std::string looked;
        for (const std::string &place : search.looked)
            looked += (looked.empty() ? "" : "; ") + place;
        EXPECT_EQ(looked, c.looked);
    }
}

TEST_F(Desktop, NamesNoBusWhereNoneRunsAndKeepsOneThatIsNamed)
{
    char program[] = "ratingview";
    char *argv[] = {program, nullptr};
    for (const char *name : variables)
        unsetenv(name);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("XDG_RUNTIME_DIR", "/nonexistent/runtime", 1); // no bus socket there
    rv::prepareDesktop(1, argv);
    ASSERT_NE(std::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr);
    EXPECT_STREQ(std::getenv("DBUS_SESSION_BUS_ADDRESS"), "disabled:");

    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/run/somewhere/bus", 1);
    setenv("XDG_RUNTIME_DIR", "/run/somewhere", 1);
    rv::prepareDesktop(1, argv);
    EXPECT_STREQ(std::getenv("DBUS_SESSION_BUS_ADDRESS"), "unix:path=/run/somewhere/bus");
    EXPECT_STREQ(std::getenv("XDG_RUNTIME_DIR"), "/run/somewhere");
}

} // namespace
