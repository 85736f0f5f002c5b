#include "ratingview/platform/cores.h"
#include "ratingview/platform/cp1251.h"
#include "ratingview/platform/desktop.h"
#include "ratingview/platform/drive.h"
#include "ratingview/platform/file.h"
#include "ratingview/platform/localetext.h"

#include "basewriter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <iconv.h>
#include <map>
#include <optional>
#include <pwd.h>
#include <sched.h>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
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

TEST(Cp1251, CyrillicLetters)
{
    EXPECT_EQ(rv::fromCp1251(0xC0), u'\u0410'); // А
    EXPECT_EQ(rv::fromCp1251(0xFF), u'\u044F'); // я
    EXPECT_EQ(rv::fromCp1251(0xA8), u'\u0401'); // Ё
    EXPECT_EQ(rv::fromCp1251(0xB8), u'\u0451'); // ё
    EXPECT_EQ(rv::fromCp1251(0xB9), u'\u2116'); // №
}

namespace {

// The first of the processors in `allowed` (which holds one at least).
std::size_t firstOf(const cpu_set_t &allowed)
{
    std::size_t first = 0;
    while (!CPU_ISSET(first, &allowed))
        ++first;
    return first;
}

// A set of the one processor `processor`.
cpu_set_t only(std::size_t processor)
{
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(processor, &one);
    return one;
}

} // namespace

// As taskset does, the thread is held to fewer cores: the count follows it,
// so that a search or an open starts no more threads than may run at once.
TEST(UsableProcessors, FollowTheAffinity)
{
    cpu_set_t allowed;
    ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    EXPECT_EQ(rv::usableProcessors(), static_cast<unsigned>(CPU_COUNT(&allowed)));
    const cpu_set_t one = only(firstOf(allowed));
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    const unsigned held = rv::usableProcessors();
    ASSERT_EQ(sched_setaffinity(0, sizeof allowed, &allowed), 0);
    EXPECT_EQ(held, 1u);
}

namespace {

// Where the work of a ThreadBeside first ran, and whether it ran to its end.
std::atomic<int> besideProcessor{-1};
std::atomic<bool> besideDone{false};

void noteWhereItRuns()
{
    besideProcessor = sched_getcpu();
    besideDone = true;
}

// Runs a ThreadBeside to its end from a maker held to `processors`, and
// returns where its work ran; `maker` is where the maker ran.
int runBeside(const cpu_set_t &processors, int &maker)
{
    cpu_set_t before;
    EXPECT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
    EXPECT_EQ(sched_setaffinity(0, sizeof processors, &processors), 0);
    besideProcessor = -1;
    besideDone = false;
    maker = sched_getcpu();
    {
        const rv::ThreadBeside thread(noteWhereItRuns);
    }
    EXPECT_TRUE(besideDone) << "the object went before its work was done";
    EXPECT_EQ(sched_setaffinity(0, sizeof before, &before), 0);
    return besideProcessor;
}

} // namespace

// A thread started to work alongside its maker starts on another processor
// where the process may use one, and where it may not, it runs where the
// maker does; either way the work is done once the object goes.
TEST(ThreadBeside, StartsOnAnotherProcessorThanItsMaker)
{
    cpu_set_t allowed;
    ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    if (CPU_COUNT(&allowed) < 2)
        GTEST_SKIP() << "one processor only";
    int maker = -1;
    const int beside = runBeside(allowed, maker);
    EXPECT_NE(beside, maker);
    EXPECT_TRUE(CPU_ISSET(static_cast<std::size_t>(beside), &allowed));
}

TEST(ThreadBeside, OnOneProcessorRunsWhereItsMakerDoes)
{
    cpu_set_t allowed;
    ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    const std::size_t first = firstOf(allowed);
    int maker = -1;
    EXPECT_EQ(runBeside(only(first), maker), static_cast<int>(first));
    EXPECT_EQ(maker, static_cast<int>(first));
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
    // Sets the variables `set` names and unsets the others of `variables`.
    static void setOnly(const std::map<std::string, std::string> &set)
    {
        for (const char *name : variables)
            unsetenv(name);
        for (const auto &[name, value] : set)
            setenv(name.c_str(), value.c_str(), 1);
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
        setOnly(c.set);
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
        setOnly(c.set);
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
    // A runtime folder that is not there the toolkit would make: another stands for it.
    EXPECT_STRNE(std::getenv("XDG_RUNTIME_DIR"), "/run/somewhere");
}

// Whether the toolkit takes `path` as its runtime folder as it is, without
// making one of its own: a folder, not a link, of this user, mode 0700.
bool toolkitTakes(const char *path)
{
    struct stat info = {};
    return path && *path == '/' && ::lstat(path, &info) == 0 && S_ISDIR(info.st_mode) &&
           info.st_uid == ::geteuid() && (info.st_mode & 07777) == 0700;
}

// Where the session's runtime folder cannot be used, an existing folder that
// only the user may enter stands for it.
TEST_F(Desktop, GivesTheToolkitARuntimeFolderItTakes)
{
    namespace fs = std::filesystem;
    const fs::path scratch =
        fs::temp_directory_path() / ("ratingview-runtime-" + std::to_string(::getpid()));
    fs::remove_all(scratch);
    const auto folder = [&](const char *name, fs::perms mode) {
        fs::create_directories(scratch / name);
        fs::permissions(scratch / name, mode);
        return (scratch / name).string();
    };
    using enum fs::perms;
    const std::string home700 = folder("home700", owner_all);
    const std::string home755 =
        folder("home755", owner_all | group_read | group_exec | others_read | others_exec);
    folder("home755/a-shared", owner_all | others_read | others_exec);
    const std::string inHome = folder("home755/b-private", owner_all);
    const std::string bare755 = folder("bare755", owner_all | others_read | others_exec);
    const std::string runtime700 = folder("runtime700", owner_all);
    fs::create_directory_symlink(runtime700, scratch / "link");
    const std::string runtime500 = folder("runtime500", owner_all);
    // The session's bus, in a runtime folder the toolkit will not take.
    const std::string bus = runtime500 + "/bus";
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    bus.copy(address.sun_path, sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr *>(&address), sizeof address), 0);
    fs::permissions(runtime500, owner_read | owner_exec);

    // The user's own runtime folder stands first for one that cannot be used.
    const std::string own = "/run/user/" + std::to_string(::geteuid());
    const bool hasOwn = toolkitTakes(own.c_str());
    struct Case
    {
        const char *name;
        std::map<std::string, std::string> set; // all others of `variables` unset
        std::string runtime;                    // empty: any the toolkit takes
        const char *busAddress;                 // nullptr: not named
    };
    const Case cases[] = {
        {"one the toolkit takes is kept",
         {{"XDG_RUNTIME_DIR", runtime700}, {"HOME", home700}},
         runtime700,
         "disabled:"},
        {"one of the wrong mode (0500): the private home stands for it, and the bus in it is "
         "named",
         {{"XDG_RUNTIME_DIR", runtime500}, {"HOME", home700}},
         hasOwn ? own : home700,
         nullptr},
        {"a link to one: the toolkit takes no link",
         {{"XDG_RUNTIME_DIR", (scratch / "link").string()}, {"HOME", home700}},
         hasOwn ? own : home700,
         "disabled:"},
        {"none, and a home others may enter: a private folder in it",
         {{"HOME", home755}},
         hasOwn ? own : inHome,
         "disabled:"},
        {"none, and a home others may enter with nothing private in it",
         {{"HOME", bare755}},
         "",
         "disabled:"},
        {"none, and no HOME", {}, "", "disabled:"},
    };
    char program[] = "ratingview";
    char *argv[] = {program, nullptr};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        setOnly(c.set);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        rv::prepareDesktop(1, argv);
        const char *runtime = std::getenv("XDG_RUNTIME_DIR");
        EXPECT_TRUE(toolkitTakes(runtime)) << (runtime ? runtime : "(unset)");
        if (!c.runtime.empty()) {
            EXPECT_EQ(runtime ? runtime : "", c.runtime);
        } else if (runtime) {
            EXPECT_FALSE(std::string_view(runtime).starts_with(scratch.string())) << runtime;
        }
        const char *named = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        EXPECT_STREQ(named, c.busAddress ? c.busAddress : ("unix:path=" + bus).c_str());
    }
    ::close(listener);
    fs::permissions(runtime500, owner_all);
    fs::remove_all(scratch);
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
