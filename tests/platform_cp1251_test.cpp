// Characters in the code pages the program meets: the Windows-1251 table
// against glibc's converter, and the system's own texts decoded in the
// locale's character set (Russian Windows-1251 included).

#include "ratingview/platform/cp1251.h"
#include "ratingview/platform/localetext.h"

#include "basewriter.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <iconv.h>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <unistd.h>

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
