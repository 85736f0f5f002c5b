// The base as the reader reads it from its two files: the text across read
// buffers and threads, its progress, memory running out on any thread, the
// list folded and indexed, a million lines, and the drive C: it is read from.

#include "ratingview/base/reader.h"

#include "basewriter.h"
#include "ratingview/platform/drive.h"
#include "support/decoding.h"
#include "support/failingallocation.h"
#include "support/foldedlist.h"
#include "support/readbase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using rv::fixture::Separator;

namespace {

using rv::fixture::expectSameFolded;
using rv::fixture::foldAsTheBoxDoes;
using rv::fixture::Folded;
using rv::fixture::key;
using rv::fixture::ReadBase;
using rv::fixture::widen;

TEST_F(ReadBase, FirstFileThenSecond)
{
    rv::fixture::writeBase(driveC_, u"1 \u0410\u0431\r\n", u"2 Bb\r\n", key);
    EXPECT_EQ(rv::readBase(key), u"1 \u0410\u0431\r\n2 Bb\r\n");
}

TEST_F(ReadBase, EmptyFiles)
{
    rv::fixture::writeBase(driveC_, u"", u"", key);
    EXPECT_EQ(rv::readBase(key), u"");
    rv::fixture::writeBase(driveC_, u"", u"x", key);
    EXPECT_EQ(rv::readBase(key), u"x");
    rv::fixture::writeBase(driveC_, u"x", u"", key);
    EXPECT_EQ(rv::readBase(key), u"x");
}

TEST_F(ReadBase, SecondReadGivesTheSameText)
{
    rv::fixture::writeBase(driveC_, u"ab", u"cd", key);
    EXPECT_EQ(rv::readBase(key), u"abcd");
    EXPECT_EQ(rv::readBase(key), u"abcd");
}

TEST_F(ReadBase, FieldsAcrossReadBuffers)
{
    // Larger than the reader's buffer, so that fields and line breaks straddle reads.
    std::u16string text;
    for (int i = 0; text.size() < 700'000; ++i)
        text += u"\u0418\u0432\u0430\u043D\u043E\u0432 Ivan " +
                std::u16string(1, static_cast<char16_t>(u'0' + i % 10)) + u"\r\n";
    rv::fixture::writeBase(driveC_, text, u"end", key, Separator::Mixed);
    EXPECT_EQ(rv::readBase(key), text + u"end");
}

// The threads that decode a large file end with its reading: none is left
// to sleep in the program, or in a child it forks.
TEST_F(ReadBase, NoThreadOutlivesTheRead)
{
    const auto threads = [] {
        std::error_code error;
        const auto tasks = fs::directory_iterator("/proc/self/task", error);
        return error ? 0 : std::distance(fs::begin(tasks), fs::end(tasks));
    };
    if (threads() != 1)
        GTEST_SKIP() << "the system does not list this process's threads, or it has others";
    std::string codes;
    for (int i = 0; codes.size() < 1'000'000; ++i)
        codes += static_cast<char>('a' + i % 26);
    rv::fixture::writeFile(first(), rv::fixture::scramble(codes, key)); // about 4 MB
    rv::fixture::writeFile(second(), "");
    EXPECT_EQ(rv::readBase(key).size(), codes.size());
    EXPECT_EQ(threads(), 1);
}

// The progress of a base of several read buffers: told after each, on the
// reading thread, rising to the size of both files; a progress that throws
// ends the read with its error.
TEST_F(ReadBase, ProgressIsToldAfterEachReadBuffer)
{
    std::string codes;
    for (int i = 0; codes.size() < 5'000'000; ++i)
        codes += static_cast<char>('a' + i % 26);
    rv::fixture::writeFile(first(), rv::fixture::scramble(codes, key)); // about 20 MB
    rv::fixture::writeFile(second(), rv::fixture::scramble("end", key));
    const std::uint64_t total = fs::file_size(first()) + fs::file_size(second());
    std::vector<std::uint64_t> told;
    const auto reading = std::this_thread::get_id();
    const std::u16string text = rv::readBase(key, [&](std::uint64_t done, std::uint64_t all) {
        EXPECT_EQ(all, total);
        EXPECT_EQ(std::this_thread::get_id(), reading);
        told.push_back(done);
    });
    EXPECT_EQ(text.size(), codes.size() + 3);
    ASSERT_GE(told.size(), 3u) << "a progress for each round of reads and one at the end";
    EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
    EXPECT_GT(told.front(), 0u);
    EXPECT_LT(told.front(), total);
    EXPECT_EQ(told.back(), total);

    struct Stop
    {
    };
    int calls = 0;
    EXPECT_THROW(rv::readBase(key,
                              [&](std::uint64_t, std::uint64_t) {
                                  if (++calls == 2)
                                      throw Stop();
                              }),
                 Stop);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(rv::readBase(key), text); // nothing was left open or half-done
}

// Memory that runs out at any allocation of the read, on whichever thread
// makes it, ends the read with std::bad_alloc, or where the reader makes do
// without (a thread that could not be started), gives the list all the same.
TEST_F(ReadBase, OutOfMemoryOnAnyThreadEndsTheReadWithBadAlloc)
{
    std::string codes;
    for (int i = 0; codes.size() < 1'500'000; ++i)
        codes += static_cast<char>(i % 3 == 0 ? '\n' : 'a' + i % 26);
    rv::fixture::writeFile(first(), rv::fixture::scramble(codes, key)); // about 6 MB
    rv::fixture::writeFile(second(), rv::fixture::scramble("end", key));
    const rv::ListText whole = rv::readList(key);
    const auto same = [&](const rv::ListText &list) {
        return list.codes.size() == whole.codes.size() &&
               std::equal(list.codes.data(), list.codes.data() + list.codes.size(),
                          whole.codes.data()) &&
               list.breaks == whole.breaks;
    };
    std::size_t failures = 0;
    for (std::size_t n = 0;; ++n) {
        ASSERT_LT(n, 10'000u) << "the read never got through";
        try {
            const rv::fixture::FailingAllocation failing(n);
            const rv::ListText list = rv::readList(key);
            EXPECT_TRUE(same(list)) << "at allocation " << n;
            if (!failing.failed())
                break;
        } catch (const std::bad_alloc &) {
            ++failures;
        }
    }
    EXPECT_GT(failures, 0u);
    EXPECT_TRUE(same(rv::readList(key))) << "a failed read left something behind";
}

TEST_F(ReadBase, FaultPositionAcrossReadBuffers)
{
    // Larger than the reader's buffer, and split between threads where the
    // lines end with LFs; lines counted as the viewing box counts them.
    for (const std::string lineEnd : {"\r\n", "\r", "\n"}) {
        SCOPED_TRACE(rv::printableBytes(lineEnd));
        std::string contents;
        for (int i = 0; i < 2'500'000; ++i)
            contents += "70" + lineEnd;
        contents += "70x" + lineEnd;
        rv::fixture::writeFile(first(), contents);
        rv::fixture::writeFile(second(), "");
        const rv::BaseError error =
            expectError(std::errc::invalid_argument, rv::firstBaseFile, first());
        ASSERT_TRUE(error.position());
        EXPECT_EQ(*error.position(), (rv::DataPosition{2'500'001, 1, "70x"}));
    }
}

// The list as the box takes it is the text, folded and indexed, across the
// read buffers and the two files (a CR at the end of the first and a LF at
// the start of the second are one break).
TEST_F(ReadBase, ListIsTheTextFoldedAndIndexed)
{
    std::u16string first;
    for (int i = 0; first.size() < 3'000'000; ++i)
        first += i % 3 == 0 ? u"\u0418\u0432\r\n" : i % 3 == 1 ? u"ab\r" : u"c\n";
    first += u"end\r";
    const std::u16string second = u"\nnext\r\n";
    rv::fixture::writeBase(driveC_, first, second, key);

    const Folded expected = foldAsTheBoxDoes(rv::readBase(key));
    const Folded got = widen(rv::readList(key));
    expectSameFolded(got, expected);
    EXPECT_TRUE(got.text.ends_with(u"end\nnext\n"));
}

TEST_F(ReadBase, MillionLineBase)
{
    // A million players, "NNNNNNN Иван N" and CR LF, six in ten in the first file.
    const auto line = [](int number) {
        const std::string digits = std::to_string(number);
        std::u16string text(digits.begin(), digits.end());
        text += u" \u0418\u0432\u0430\u043D ";
        text += static_cast<char16_t>(u'0' + number % 10);
        text += u"\r\n";
        return text;
    };
    std::u16string first;
    std::u16string second;
    for (int number = 1; number <= 1'000'000; ++number)
        (number <= 600'000 ? first : second) += line(number);
    rv::fixture::writeBase(driveC_, first, second, key);

    const std::u16string text = rv::readBase(key);
    ASSERT_EQ(text.size(), first.size() + second.size());
    EXPECT_TRUE(text.starts_with(line(1)));
    EXPECT_EQ(text.substr(first.size() - line(600'000).size(), line(600'000).size() + 8),
              line(600'000) + u"600001 \u0418");
    EXPECT_TRUE(text.ends_with(line(999'999) + line(1'000'000)));
    EXPECT_EQ(text.compare(0, first.size(), first), 0);
    EXPECT_EQ(text.compare(first.size(), second.size(), second), 0);
}

// Without a folder named for drive C:, the base is read from the first of
// WSL's and Wine's drives C: that holds its first file, both files from the
// same one; a base at none of them names each place looked at.
TEST(ReadBaseOnWine, ReadsFromTheFirstDriveCThatHoldsTheBase)
{
    const std::string wsl = rv::hostPath(rv::firstBaseFile, "/mnt/c");
    if (fs::exists(wsl))
        GTEST_SKIP() << "a base on WSL's drive C: comes first: " << wsl;
    const fs::path home =
        fs::temp_directory_path() / ("ratingview-wine-test-" + std::to_string(::getpid()));
    fs::remove_all(home);
    fs::create_directories(home);
    rv::fixture::ScopedDriveC setting;
    setting.set(nullptr);
    rv::fixture::ScopedVariable prefix("WINEPREFIX");
    prefix.set(nullptr);
    rv::fixture::ScopedVariable homeSetting("HOME");
    homeSetting.set(home.c_str());
    using Source = rv::DriveCPlace::Source;
    const rv::DriveCPlace wslPlace{Source::Wsl, "/mnt/c"};
    const rv::DriveCPlace wine{Source::WineHome, (home / ".wine/drive_c").string()};
    const rv::DriveCPlace session{Source::WinePrefix, (home / "games/drive_c").string()};
    const auto failure = [] {
        try {
            rv::readBase(key);
        } catch (const rv::BaseError &error) {
            EXPECT_EQ(error.code(), std::errc::no_such_file_or_directory) << error.what();
            return error;
        }
        ADD_FAILURE() << "the base was read";
        return rv::BaseError({}, "", "", {});
    };

    const rv::BaseError none = failure();
    EXPECT_EQ(none.windowsPath(), rv::firstBaseFile);
    EXPECT_EQ(none.hostPath(), wsl);
    EXPECT_FALSE(none.driveC().found);
    EXPECT_EQ(none.driveC().looked, (std::vector{wslPlace, wine}));

    rv::fixture::writeBase(wine.folder, u"wine ", u"own", key);
    EXPECT_EQ(rv::readBase(key), u"wine own");

    // The session's prefix comes first; without its second file, that file is
    // missing there, and Wine's own base is not mixed in.
    prefix.set((home / "games").c_str());
    rv::fixture::writeBase(session.folder, u"prefix ", u"second", key);
    EXPECT_EQ(rv::readBase(key), u"prefix second");
    fs::remove(rv::fixture::onDriveC(session.folder, rv::secondBaseFile));
    const rv::BaseError second = failure();
    EXPECT_EQ(second.windowsPath(), rv::secondBaseFile);
    EXPECT_EQ(second.hostPath(),
              rv::fixture::onDriveC(session.folder, rv::secondBaseFile).string());
    EXPECT_TRUE(second.driveC().found);
    EXPECT_EQ(second.driveC().looked, (std::vector{wslPlace, session}));
    fs::remove_all(home);
}

} // namespace
