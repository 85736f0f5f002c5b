// The base's files as the system gives them: what each kind of thing in a
// file's place is called, reads at an offset, and where drive C: is looked
// for and how a Windows path maps onto it.

#include "ratingview/platform/drive.h"
#include "ratingview/platform/file.h"

#include "basewriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <pwd.h>
#include <string>
#include <string_view>
#include <system_error>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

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

// Reads at an offset give the bytes there, fewer only at the end, and leave
// the file's position where it was, so that threads may share the file.
TEST(ReadAt, GivesTheBytesAtTheOffsetAndLeavesThePosition)
{
    const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                       ("ratingview_readat_" + std::to_string(::getpid()));
    rv::fixture::writeFile(path, "0123456789");
    rv::OpenedFile opened = rv::openRegularFile(path.string());
    ASSERT_FALSE(opened.error) << opened.error.message();
    struct Row
    {
        std::uint64_t offset;
        std::size_t size;
        std::string_view got;
    };
    const Row rows[] = {
        {0, 4, "0123"},        {6, 4, "6789"}, {7, 10, "789"},
        {10, 4, ""},           {3, 0, ""},     {std::uint64_t{1} << 62, 4, ""},
        {0, 10, "0123456789"},
    };
    for (const Row &row : rows) {
        std::string buffer(row.size + 1, '.');
        const rv::FileRead read =
            rv::readAt(opened.file.get(), buffer.data(), row.size, row.offset);
        EXPECT_FALSE(read.error) << row.offset << ": " << read.error.message();
        EXPECT_EQ(std::string_view(buffer.data(), read.size), row.got) << row.offset;
        EXPECT_EQ(buffer[read.size], '.') << "wrote past what it read at " << row.offset;
    }
    char first[3] = {};
    EXPECT_EQ(std::fread(first, 1, 3, opened.file.get()), 3u);
    EXPECT_EQ(std::string_view(first, 3), "012");
    opened.file.reset();
    std::filesystem::remove(path);
}

// A read that fails gives the system's error: the process's own memory, a
// regular file to the system, has nothing mapped at its start.
TEST(ReadAt, GivesTheSystemsErrorWhereTheReadFails)
{
    rv::OpenedFile opened = rv::openRegularFile("/proc/self/mem");
    if (opened.error)
        GTEST_SKIP() << "no /proc/self/mem here: " << opened.error.message();
    char buffer[16];
    const rv::FileRead read = rv::readAt(opened.file.get(), buffer, sizeof buffer, 0);
    EXPECT_EQ(read.error, std::make_error_code(std::errc::io_error)) << read.error.message();
    EXPECT_EQ(read.size, 0u);
}

TEST(HostPath, MapsDriveCToTheFolderThatStandsForIt)
{
    struct Case
    {
        const char *name;
        const char *driveC;
        const char *windowsPath;
        const char *expected;
    };
    const Case cases[] = {
        {"WSL's mount", "/mnt/c", "C:\\Varnoquist\\loz.lxz", "/mnt/c/Varnoquist/loz.lxz"},
        {"configured folder", "/srv/base", "C:\\Varnoquist\\loz.lxz",
         "/srv/base/Varnoquist/loz.lxz"},
        {"root folder", "/", "C:\\Varnoquist\\loz.lxz", "/Varnoquist/loz.lxz"},
        {"lower-case drive letter", "/d", "c:\\x", "/d/x"},
        {"folder with spaces", "/a b", "C:\\V q\\f.lxz", "/a b/V q/f.lxz"},
        {"other drives are not mapped", "/d", "D:\\x", "D:/x"},
        {"backslash in the folder's name kept", "/srv/a\\b", "C:\\V\\f.lxz", "/srv/a\\b/V/f.lxz"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rv::hostPath(c.windowsPath, c.driveC), c.expected);
    }
}

// Where drive C: is looked for, in order: a folder named for it alone; else
// WSL's, then Wine's, as the session names its prefix and as Wine keeps it.
TEST(DriveC, PlacesAreLookedAtInOrder)
{
    struct Case
    {
        const char *name;
        std::map<std::string, std::string>
            set;            // the others of RATINGVIEW_DRIVE_C, WINEPREFIX, HOME unset
        std::string places; // "; " between
    };
    const passwd *user = ::getpwuid(::getuid());
    const std::string ownWine = user ? std::string(user->pw_dir) + "/.wine/drive_c" : "";
    const Case cases[] = {
        {"a folder named for it, alone",
         {{"RATINGVIEW_DRIVE_C", "/srv/base/"}, {"WINEPREFIX", "/p"}, {"HOME", "/h"}},
         "RATINGVIEW_DRIVE_C /srv/base"},
        {"an empty name is none",
         {{"RATINGVIEW_DRIVE_C", ""}, {"HOME", "/h"}},
         "WSL /mnt/c; Wine's home /h/.wine/drive_c"},
        {"WSL's, then Wine's own",
         {{"HOME", "/home/u"}},
         "WSL /mnt/c; Wine's home /home/u/.wine/drive_c"},
        {"the session's Wine prefix before Wine's own",
         {{"WINEPREFIX", "/games/prefix/"}, {"HOME", "/home/u/"}},
         "WSL /mnt/c; Wine's prefix /games/prefix/drive_c; Wine's home /home/u/.wine/drive_c"},
        {"a prefix that is Wine's own, once",
         {{"WINEPREFIX", "/home/u/.wine"}, {"HOME", "/home/u"}},
         "WSL /mnt/c; Wine's prefix /home/u/.wine/drive_c"},
        {"no HOME: the password file's home", {}, "WSL /mnt/c; Wine's home " + ownWine},
    };
    rv::fixture::ScopedDriveC setting;
    rv::fixture::ScopedVariable prefix("WINEPREFIX");
    rv::fixture::ScopedVariable home("HOME");
    const std::map<rv::DriveCPlace::Source, std::string> kinds = {
        {rv::DriveCPlace::Source::Setting, "RATINGVIEW_DRIVE_C"},
        {rv::DriveCPlace::Source::Wsl, "WSL"},
        {rv::DriveCPlace::Source::WinePrefix, "Wine's prefix"},
        {rv::DriveCPlace::Source::WineHome, "Wine's home"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        setting.set(nullptr);
        prefix.set(nullptr);
        home.set(nullptr);
        for (const auto &[name, value] : c.set)
            setenv(name.c_str(), value.c_str(), 1);
        std::string places;
        for (const rv::DriveCPlace &place : rv::driveCPlaces())
            places += (places.empty() ? "" : "; ") + kinds.at(place.source) + " " + place.folder;
        EXPECT_EQ(places, c.places);
    }
}

// What the error box calls each place drive C: was looked for at.
TEST(DriveC, EveryPlaceHasTheNameTheErrorBoxShows)
{
    using Source = rv::DriveCPlace::Source;
    EXPECT_EQ(rv::describe(Source::Setting), "named by RATINGVIEW_DRIVE_C");
    EXPECT_EQ(rv::describe(Source::Wsl), "WSL's drive C:");
    EXPECT_EQ(rv::describe(Source::WinePrefix), "Wine's drive C: in $WINEPREFIX");
    EXPECT_EQ(rv::describe(Source::WineHome), "Wine's drive C: in ~/.wine");
}

// Drive C: is the first place where the file is there: anything at its path
// settles it; only a path that names nothing passes a place over.
TEST(DriveC, IsTheFirstPlaceWhereTheFileIs)
{
    namespace fs = std::filesystem;
    const fs::path scratch =
        fs::temp_directory_path() / ("ratingview-drive-c-" + std::to_string(::getpid()));
    fs::remove_all(scratch);
    using Source = rv::DriveCPlace::Source;
    const std::vector<rv::DriveCPlace> places = {
        {Source::Wsl, (scratch / "wsl").string()},
        {Source::WinePrefix, (scratch / "prefix").string()},
        {Source::WineHome, (scratch / "home").string()},
    };
    const std::string file = "C:\\Base\\first.txt";
    // What each place holds where the file should be.
    enum class Holds {
        Nothing,     // not even the drive's folder
        EmptyDrive,  // the folder, without the base's
        File,        // the file
        Folder,      // a folder in the file's place
        DeadLink,    // a link to nothing
        FileAsParent // a file where the base's folder should be
    };
    struct Case
    {
        const char *name;
        Holds holds[3];
        std::size_t looked; // places looked at
        bool found;
    };
    const Case cases[] = {
        {"at none", {Holds::EmptyDrive, Holds::Nothing, Holds::EmptyDrive}, 3, false},
        {"at the first", {Holds::File, Holds::File, Holds::File}, 1, true},
        {"in Wine's own only", {Holds::EmptyDrive, Holds::Nothing, Holds::File}, 3, true},
        {"a folder in its place settles it", {Holds::Nothing, Holds::Folder, Holds::File}, 2, true},
        {"a link to nothing is passed over",
         {Holds::DeadLink, Holds::File, Holds::Nothing},
         2,
         true},
        {"a file for the base's folder is passed over",
         {Holds::FileAsParent, Holds::Nothing, Holds::File},
         3,
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(scratch);
        for (std::size_t i = 0; i < places.size(); ++i) {
            const fs::path drive = places[i].folder;
            const fs::path at = rv::hostPath(file, places[i].folder);
            if (c.holds[i] != Holds::Nothing)
                fs::create_directories(drive);
            if (c.holds[i] == Holds::File || c.holds[i] == Holds::Folder ||
                c.holds[i] == Holds::DeadLink)
                fs::create_directories(at.parent_path());
            if (c.holds[i] == Holds::File)
                rv::fixture::writeFile(at, "70\r\n");
            if (c.holds[i] == Holds::Folder)
                fs::create_directory(at);
            if (c.holds[i] == Holds::DeadLink)
                fs::create_symlink(drive / "nowhere", at);
            if (c.holds[i] == Holds::FileAsParent)
                rv::fixture::writeFile(at.parent_path(), "");
        }
        const rv::DriveCSearch search = rv::findDriveC(file, places);
        EXPECT_EQ(search.found, c.found);
        ASSERT_EQ(search.looked.size(), c.looked);
        EXPECT_TRUE(std::equal(search.looked.begin(), search.looked.end(), places.begin()));
    }
    // A folder named for drive C: is taken whatever it holds.
    const rv::DriveCSearch named =
        rv::findDriveC(file, {{Source::Setting, (scratch / "none").string()}});
    EXPECT_TRUE(named.found);
    EXPECT_EQ(named.looked.size(), 1u);
    fs::remove_all(scratch);
}

} // namespace
