// Base files the reader is refused or fails on, each named with its place:
// missing files, folders, no permission, a data fault, and special files
// (pipes, devices, sockets, links), each read or refused without waiting.

#include "ratingview/base/reader.h"

#include "basewriter.h"
#include "support/casename.h"
#include "support/decoding.h"
#include "support/readbase.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using rv::fixture::key;
using rv::fixture::PrintTo;
using rv::fixture::ReadBase;

TEST_F(ReadBase, MissingFiles)
{
    expectError(std::errc::no_such_file_or_directory, rv::firstBaseFile, first());
    rv::fixture::writeFile(first(), "70");
    // The first file was read and closed; nothing comes back.
    const rv::BaseError error =
        expectError(std::errc::no_such_file_or_directory, rv::secondBaseFile, second());
    EXPECT_FALSE(error.position());
    fs::remove_all(driveC_);
    expectError(std::errc::no_such_file_or_directory, rv::firstBaseFile, first());
}

TEST_F(ReadBase, FolderWhereAFileShouldBe)
{
    fs::create_directories(first());
    const rv::BaseError error = expectError(std::errc::is_a_directory, rv::firstBaseFile, first());
    EXPECT_EQ(error.kind(), rv::FileKind::Folder);
}

TEST_F(ReadBase, NoReadPermission)
{
    rv::fixture::writeBase(driveC_, u"a", u"b", key);
    fs::permissions(second(), fs::perms::none);
    if (::geteuid() != 0) {
        expectError(std::errc::permission_denied, rv::secondBaseFile, second());
        return;
    }
    // Root reads every file, so the reading is done as nobody, in a child.
    EXPECT_EXIT(
        {
            if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                std::_Exit(100);
            try {
                rv::readBase(key);
                std::_Exit(0);
            } catch (const rv::BaseError &error) {
                std::fprintf(stderr, "%s\n", error.what());
                std::_Exit(error.code() == std::errc::permission_denied ? 13 : 101);
            }
        },
        ::testing::ExitedWithCode(13), "C:\\\\Varnoquist\\\\tix\\.lxz");
}

TEST_F(ReadBase, DataFaultNamesFileAndPlace)
{
    rv::fixture::writeFile(first(), "70\r\n");
    rv::fixture::writeFile(second(), "70\r\n70\r\n  4294967296\r\n");
    const rv::BaseError error =
        expectError(std::errc::result_out_of_range, rv::secondBaseFile, second());
    ASSERT_TRUE(error.position());
    EXPECT_EQ(*error.position(), (rv::DataPosition{3, 3, "4294967296"}));
    const std::string what = error.what();
    for (const std::string &part :
         {std::string("C:\\Varnoquist\\tix.lxz"), second().string(), std::string("line 3"),
          std::string("column 3"), std::string("4294967296"), std::string("error 34")})
        EXPECT_NE(what.find(part), std::string::npos) << what << " lacks " << part;
}

TEST_F(ReadBase, FolderWhereTheSecondFileShouldBe)
{
    rv::fixture::writeFile(first(), "70");
    fs::create_directories(second());
    const rv::BaseError error =
        expectError(std::errc::is_a_directory, rv::secondBaseFile, second());
    EXPECT_EQ(error.kind(), rv::FileKind::Folder);
    EXPECT_NE(std::string(error.what()).find("is a folder, not a file"), std::string::npos)
        << error.what();
}

// Something other than a regular file where the first file should be. `make`
// puts it at `at` and returns a descriptor to keep open while the base is
// read (a pipe's writer, a listening socket), or -1.
struct SpecialCase
{
    const char *name;
    int (*make)(const fs::path &at, const fs::path &aside);
    std::optional<rv::FileKind> kind; // none: the file reads
    std::errc code;                   // when it does not
};

int makeFifo(const fs::path &at, const fs::path &)
{
    if (::mkfifo(at.c_str(), 0600) != 0)
        throw std::runtime_error("mkfifo");
    return -1;
}

// A pipe with a writer that never closes it and has filled it: a reader
// that opens it reads that, then waits for more for good.
int makeFifoWithWriter(const fs::path &at, const fs::path &aside)
{
    makeFifo(at, aside);
    const int writer = ::open(at.c_str(), O_RDWR | O_NONBLOCK);
    if (writer < 0)
        throw std::runtime_error("open of the pipe's writer");
    const std::string fields = "70\r\n70\r\n";
    while (::write(writer, fields.data(), fields.size()) > 0) {
    }
    return writer;
}

int makeLink(const fs::path &at, const fs::path &target)
{
    fs::create_symlink(target, at);
    return -1;
}

int makeLinkToNull(const fs::path &at, const fs::path &)
{
    return makeLink(at, "/dev/null");
}

// The kernel's log: reading it gives the messages so far, then waits.
int makeLinkToKernelLog(const fs::path &at, const fs::path &)
{
    return makeLink(at, "/dev/kmsg");
}

int makeSocket(const fs::path &at, const fs::path &)
{
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (listener < 0 || at.native().size() >= sizeof address.sun_path)
        throw std::runtime_error("socket");
    at.native().copy(address.sun_path, sizeof address.sun_path - 1);
    if (::bind(listener, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0 ||
        ::listen(listener, 1) != 0)
        throw std::runtime_error("bind");
    return listener;
}

int makeLinkToFile(const fs::path &at, const fs::path &aside)
{
    rv::fixture::writeFile(aside, rv::fixture::scramble(rv::fixture::toCp1251(u"ab"), key));
    return makeLink(at, aside);
}

int makeLinkToFolder(const fs::path &at, const fs::path &aside)
{
    fs::create_directories(aside);
    return makeLink(at, aside);
}

int makeDanglingLink(const fs::path &at, const fs::path &aside)
{
    return makeLink(at, aside);
}

// The memory of the process that reads it, seen as a regular file: a read
// at its start, where nothing is mapped, fails with an input/output error.
int makeLinkToUnreadableFile(const fs::path &at, const fs::path &)
{
    return makeLink(at, "/proc/self/mem");
}

const SpecialCase specialCases[] = {
    {"named pipe without a writer", makeFifo, rv::FileKind::Fifo, std::errc::not_supported},
    {"named pipe with a writer that never ends", makeFifoWithWriter, rv::FileKind::Fifo,
     std::errc::not_supported},
    {"link to a character device that reads empty", makeLinkToNull, rv::FileKind::CharacterDevice,
     std::errc::not_supported},
    {"link to a character device that never ends", makeLinkToKernelLog,
     rv::FileKind::CharacterDevice, std::errc::not_supported},
    {"socket", makeSocket, rv::FileKind::Socket, std::errc::not_supported},
    {"link to a folder", makeLinkToFolder, rv::FileKind::Folder, std::errc::is_a_directory},
    {"link to nothing", makeDanglingLink, std::nullopt, std::errc::no_such_file_or_directory},
    {"link to a regular file", makeLinkToFile, std::nullopt, {}},
    {"link to a file whose read fails", makeLinkToUnreadableFile, std::nullopt,
     std::errc::io_error},
};

class SpecialFile : public ReadBase, public ::testing::WithParamInterface<SpecialCase>
{
};

// Each row is read in a child process that an alarm ends after ten seconds,
// so that a reader that waits fails its row instead of hanging the test.
TEST_P(SpecialFile, IsReadOrRefusedWithoutWaiting)
{
    const SpecialCase &c = GetParam();
    if (c.make == makeLinkToKernelLog && !fs::exists("/dev/kmsg"))
        GTEST_SKIP() << "no /dev/kmsg here";
    const int keep = c.make(first(), driveC_ / "aside");
    rv::fixture::writeFile(second(), rv::fixture::scramble(rv::fixture::toCp1251(u"c"), key));
    EXPECT_EXIT(
        {
            ::alarm(10);
            try {
                const std::u16string text = rv::readBase(key);
                if (!c.kind && c.code == std::errc{} && text == u"abc")
                    std::_Exit(0);
                std::fprintf(stderr, "read %zu characters\n", text.size());
            } catch (const rv::BaseError &error) {
                std::fprintf(stderr, "%s\n", error.what());
                if (error.code() == std::make_error_code(c.code) && error.kind() == c.kind &&
                    error.windowsPath() == rv::firstBaseFile &&
                    error.hostPath() == first().string())
                    std::_Exit(0);
            }
            std::_Exit(1);
        },
        ::testing::ExitedWithCode(0), "");
    if (keep >= 0)
        ::close(keep);
}

INSTANTIATE_TEST_SUITE_P(Kinds, SpecialFile, ::testing::ValuesIn(specialCases),
                         rv::fixture::CaseName());

} // namespace
