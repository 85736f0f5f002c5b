// Base files at the edges of what the reader meets: a digit run of
// gigabytes, a file far larger than memory, and files that shrink or grow
// while they are read.

#include "ratingview/base/reader.h"

#include "basewriter.h"
#include "support/decoding.h"
#include "support/readbase.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

namespace fs = std::filesystem;

namespace {

using rv::fixture::key;
using rv::fixture::ReadBase;

// Bytes this process has read from files so far, or nothing where the system
// does not count them.
std::optional<std::uint64_t> bytesRead()
{
    std::ifstream io("/proc/self/io");
    std::string name;
    std::uint64_t value = 0;
    while (io >> name >> value)
        if (name == "rchar:")
            return value;
    return std::nullopt;
}

TEST_F(ReadBase, TwoGigabyteDigitRunFailsFastWithOutOfRange)
{
    if (!bytesRead())
        GTEST_SKIP() << "the system does not count the bytes a process reads";
    // 128 MB of digits, then a hole to 2 GB that costs no disk: no reading may
    // get that far, since the one field overflows at its eleventh digit.
    constexpr std::uintmax_t size = std::uintmax_t{2} << 30;
    constexpr std::size_t digits = std::size_t{128} << 20;
    {
        const std::string run(std::size_t{1} << 20, '9');
        std::ofstream out(first(), std::ios::binary);
        for (std::size_t written = 0; written < digits; written += run.size())
            out.write(run.data(), static_cast<std::streamsize>(run.size()));
        ASSERT_TRUE(out.good());
    }
    fs::resize_file(first(), size);
    rv::fixture::writeFile(second(), "70");

    const std::uint64_t before = *bytesRead();
    const rv::BaseError error =
        expectError(std::errc::result_out_of_range, rv::firstBaseFile, first());
    const std::uint64_t read = *bytesRead() - before;
    ASSERT_TRUE(error.position());
    EXPECT_EQ(*error.position(), (rv::DataPosition{1, 1, "999999999999999999999999..."}));
    EXPECT_LT(read, digits) << "read on past the field that overflowed";
}

// A damaged file far larger than the machine's memory (a hole that costs no
// disk) fails on its own fault, not on room asked for ahead of reading it.
TEST_F(ReadBase, FileFarLargerThanMemoryFailsOnItsFault)
{
    rv::fixture::writeFile(first(), "70\r\n7x\r\n");
    fs::resize_file(first(), std::uintmax_t{1} << 38);
    rv::fixture::writeFile(second(), "70");
    const rv::BaseError error =
        expectError(std::errc::invalid_argument, rv::firstBaseFile, first());
    ASSERT_TRUE(error.position());
    EXPECT_EQ(*error.position(), (rv::DataPosition{2, 1, "7x"}));
}

// Runs `change` on its own thread once the reading is under way: when the
// reader first tells how far it has come (progress()), so that the change
// lands in the middle of the reading, while the reads after it go on, not
// before it. `change` is given how far the reading had come.
class WhileRead
{
public:
    explicit WhileRead(std::function<void(std::uint64_t)> change)
        : thread_([this, change = std::move(change)](std::stop_token stop) {
              std::unique_lock lock(mutex_);
              if (!wake_.wait_for(lock, stop, std::chrono::seconds(10),
                                  [this] { return done_ > 0; }))
                  return;
              const std::uint64_t done = done_;
              lock.unlock();
              change(done);
              changed_ = true;
          })
    {}

    // The progress to read with.
    rv::ReadProgress progress()
    {
        return [this](std::uint64_t done, std::uint64_t) {
            const std::lock_guard lock(mutex_);
            if (done_ == 0 && done > 0) {
                done_ = done;
                wake_.notify_one();
            }
        };
    }

    // Waits for the change, if it is under way, and says whether it was made.
    bool changed()
    {
        thread_.request_stop();
        thread_.join();
        return changed_;
    }

private:
    std::mutex mutex_;
    std::condition_variable_any wake_;
    std::uint64_t done_ = 0;
    std::atomic<bool> changed_ = false;
    std::jthread thread_; // last, so that it starts once the rest exists
};

// A list whose every field is three digits and CR LF, so that a file cut at a
// multiple of five bytes ends on a whole field.
std::u16string cyrillicList(std::size_t length, std::size_t shift = 0)
{
    std::u16string text(length, u' ');
    for (std::size_t i = 0; i < length; ++i)
        text[i] = static_cast<char16_t>(u'\u0410' + (i + shift) % 64);
    return text;
}

// What a file read while it changed may give: the characters of some prefix
// of `whole`, at least `atLeast` of them; a field cut by the change may leave
// its last character wrong, but nothing before it.
void expectPrefix(const std::u16string &text, const std::u16string &whole, std::size_t atLeast)
{
    ASSERT_GE(text.size(), atLeast);
    ASSERT_LE(text.size(), whole.size());
    const std::size_t sure = text.size() - 1;
    EXPECT_EQ(text.compare(0, sure, whole, 0, sure), 0) << "the text is no prefix of the file's";
}

TEST_F(ReadBase, FileThatShrinksWhileItIsRead)
{
    const std::u16string whole = cyrillicList(4'000'000);
    const std::string contents = rv::fixture::scramble(rv::fixture::toCp1251(whole), key);
    rv::fixture::writeFile(second(), "");
    // Cut to half of what was read so far: what was read stays read, then the
    // file ends. Never a fault or a crash. A reader that reads the whole file
    // at once is only ever cut after it, so a few attempts; when none cuts
    // the reading short, the test has seen nothing of what it is for.
    bool midFile = false;
    for (int attempt = 0; attempt < 5 && !midFile; ++attempt) {
        rv::fixture::writeFile(first(), contents);
        std::atomic<std::uint64_t> cutAt = contents.size();
        WhileRead cut([&](std::uint64_t done) {
            cutAt = done / 2 / 5 * 5;
            fs::resize_file(first(), cutAt);
        });
        const std::u16string text = rv::readBase(key, cut.progress());
        EXPECT_TRUE(cut.changed());
        expectPrefix(text, whole, cutAt / 5);
        midFile = text.size() < whole.size();
    }
    if (!midFile)
        GTEST_SKIP() << "each of 5 reads ended before the file was cut: no read landed mid-file";
}

TEST_F(ReadBase, FileThatGrowsWhileItIsRead)
{
    const std::u16string start = cyrillicList(4'000'000);
    const std::u16string added = cyrillicList(1'000'000, start.size());
    const std::string startContents = rv::fixture::scramble(rv::fixture::toCp1251(start), key);
    const std::string addedContents = rv::fixture::scramble(rv::fixture::toCp1251(added), key);
    rv::fixture::writeFile(second(), "");
    // What was added before the reading reached the end is read with the rest.
    // A reader that reads the whole file at once only ever grows after it, so
    // a few attempts, as for the shrinking file.
    bool midFile = false;
    for (int attempt = 0; attempt < 5 && !midFile; ++attempt) {
        rv::fixture::writeFile(first(), startContents);
        WhileRead grow([&](std::uint64_t) {
            std::ofstream out(first(), std::ios::binary | std::ios::app);
            out.write(addedContents.data(), static_cast<std::streamsize>(addedContents.size()));
        });
        const std::u16string text = rv::readBase(key, grow.progress());
        EXPECT_TRUE(grow.changed());
        expectPrefix(text, start + added, start.size());
        midFile = text.size() > start.size();
    }
    if (!midFile)
        GTEST_SKIP() << "each of 5 reads ended before the file grew: no read landed mid-file";
}

} // namespace
