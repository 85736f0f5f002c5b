#include "ratingview/platform/cp1251.h"
#include "ratingview/platform/desktop.h"
#include "ratingview/platform/drive.h"
#include "ratingview/platform/file.h"
#include "ratingview/platform/localetext.h"

#include "basewriter.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <iconv.h>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <unistd.h>
#include <utility>
#include <vector>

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

// What the error box calls each kind of thing found where a base file
// should be, block devices and the rest included, which no test can make.
TEST(FileKind, EveryKindHasTheNameTheErrorBoxShows)
{
    const std::pair<rv::FileKind, std::string_view> names[] = {
        {rv::FileKind::Regular, "a file"},
        {rv::FileKind::Folder, "a folder"},
        {rv::FileKind::Fifo, "a named pipe (FIFO)"},
        {rv::FileKind::CharacterDevice, "a character device"},
        {rv::FileKind::BlockDevice, "a block device"},
        {rv::FileKind::Socket, "a socket"},
        {rv::FileKind::Other, "something other than a file"},
    };
    for (const auto &[kind, name] : names)
        EXPECT_EQ(rv::describe(kind), name);
}

TEST(Cp1251, CyrillicLetters)
{
    EXPECT_EQ(rv::fromCp1251(0xC0), u'\u0410'); // А
    EXPECT_EQ(rv::fromCp1251(0xFF), u'\u044F'); // я
    EXPECT_EQ(rv::fromCp1251(0xA8), u'\u0401'); // Ё
    EXPECT_EQ(rv::fromCp1251(0xB8), u'\u0451'); // ё
    EXPECT_EQ(rv::fromCp1251(0xB9), u'\u2116'); // №
}

TEST(HostPath, MapsDriveCToTheConfiguredFolder)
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
    rv::fixture::ScopedDriveC driveCSetting;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        driveCSetting.set(c.driveC);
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
            kept_.emplace_back(name);
    }
    std::deque<rv::fixture::ScopedVariable> kept_;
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

// The platforms the toolkit will try, for the program to check that one of
// them is installed before the toolkit aborts on none.
TEST_F(Desktop, NamesThePlatformsTheToolkitWillTry)
{
    struct Case
    {
        const char *name;
        std::map<std::string, std::string> set; // all others of `variables` unset
        std::vector<std::string> arguments;     // after the program's name
        const char *platforms;                  // " " between
        const char *namedBy;
    };
    const Case cases[] = {
        {"nothing set: X11", {}, {}, "xcb", ""},
        {"a Wayland session", {{"XDG_SESSION_TYPE", "wayland"}}, {}, "wayland xcb", ""},
        {"one that is not installed",
         {{"QT_QPA_PLATFORM", "nonsense"}},
         {},
         "nonsense",
         "QT_QPA_PLATFORM"},
        {"a list, with options",
         {{"QT_QPA_PLATFORM", "linuxfb:fb=/dev/fb1;eglfs"}},
         {},
         "linuxfb eglfs",
         "QT_QPA_PLATFORM"},
        {"the argument before the variable",
         {{"QT_QPA_PLATFORM", "xcb"}},
         {"-platform", "vnc:size=80x60"},
         "vnc",
         "-platform"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (const char *name : variables)
            unsetenv(name);
        for (const auto &[name, value] : c.set)
            setenv(name.c_str(), value.c_str(), 1);
        std::vector<std::string> arguments = {"ratingview"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        std::vector<char *> argv;
        for (std::string &argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        const rv::DisplaySearch search =
            rv::prepareDesktop(static_cast<int>(arguments.size()), argv.data());
        std::string platforms;
        for (const std::string &platform : search.platforms)
            platforms += (platforms.empty() ? "" : " ") + platform;
        EXPECT_EQ(platforms, c.platforms);
        EXPECT_EQ(search.platformsNamedBy, c.namedBy);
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

// The Windows-1251 locale of a Russian Windows, made for these tests in a
// folder of their own (LOCPATH), since systems seldom have it built.
class LocaleText : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        folder_ = new std::filesystem::path(std::filesystem::temp_directory_path() /
                                            ("ratingview-locale-" + std::to_string(::getpid())));
        std::filesystem::create_directories(*folder_);
        const std::string command = "localedef -i ru_RU -f CP1251 '" +
                                    (*folder_ / "ru_RU.CP1251").string() + "' >/dev/null 2>&1";
        built_ = std::system(command.c_str()) == 0;
    }
    static void TearDownTestSuite()
    {
        std::filesystem::remove_all(*folder_);
        delete folder_;
    }
    void SetUp() override
    {
        ASSERT_TRUE(built_) << "localedef could not build ru_RU.CP1251 (package locales)";
        locales_.set(folder_->c_str());
    }
    void TearDown() override { std::setlocale(LC_ALL, "C"); }
    rv::fixture::ScopedVariable locales_{"LOCPATH"};
    static inline std::filesystem::path *folder_ = nullptr;
    static inline bool built_ = false;
};

TEST_F(LocaleText, DecodesInTheLocalesCharacterSet)
{
    struct Case
    {
        const char *name;
        const char *locale;
        std::string_view bytes;
        std::u16string_view text;
    };
    const Case cases[] = {
        {"ASCII in the C locale", "C", "No such file", u"No such file"},
        {"UTF-8", "C.UTF-8", "\xD0\x9D\xD0\xB5\xD1\x82 \xE2\x84\x96", u"\u041D\u0435\u0442 \u2116"},
        {"a broken UTF-8 sequence", "C.UTF-8", "a\xD0 b\xFF", u"a\uFFFD b\uFFFD"},
        {"Windows-1251", "ru_RU.CP1251", "\xCD\xE5\xF2 \xB9 \xA8\xB8",
         u"\u041D\u0435\u0442 \u2116 \u0401\u0451"},
        {"the one byte Windows-1251 leaves undefined", "ru_RU.CP1251", "a\x98z", u"a\uFFFDz"},
        {"nothing", "ru_RU.CP1251", "", u""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(std::setlocale(LC_ALL, c.locale), nullptr) << c.locale;
        EXPECT_EQ(rv::fromLocaleText(c.bytes), c.text);
    }
}

// What the error box shows: the system's own description, in Russian under
// a Russian Windows-1251 locale, comes out as Cyrillic letters.
TEST_F(LocaleText, SystemErrorDescriptionUnderWindows1251)
{
    ASSERT_NE(std::setlocale(LC_ALL, "ru_RU.CP1251"), nullptr);
    const std::string description = std::generic_category().message(ENOENT);
    ASSERT_NE(description, "No such file or directory")
        << "no Russian messages of the C library (package libc-l10n)";
    EXPECT_EQ(rv::fromLocaleText(description),
              u"\u041D\u0435\u0442 \u0442\u0430\u043A\u043E\u0433\u043E "
              u"\u0444\u0430\u0439\u043B\u0430 \u0438\u043B\u0438 "
              u"\u043A\u0430\u0442\u0430\u043B\u043E\u0433\u0430");
}

} // namespace
