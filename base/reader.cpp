#include "ratingview/base/reader.h"

#include "ratingview/base/decoder.h"

#include "pool.h"
#include "ratingview/platform/cp1251.h"
#include "ratingview/platform/drive.h"
#include "ratingview/platform/file.h"
#include "rounds.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <vector>

namespace rv {

namespace {

std::string describe(std::error_code code, std::string_view windowsPath,
                     const std::string &hostPath, const std::optional<DataPosition> &position,
                     std::optional<FileKind> kind)
{
    std::string text(windowsPath);
    text += " (";
    text += hostPath;
    text += ')';
    if (kind) {
        text += " is ";
        text += describe(*kind);
        text += ", not a file";
    }
    if (position) {
        text += ", line " + std::to_string(position->line);
        text += ", column " + std::to_string(position->column);
        text += ", found \"" + position->found + '"';
    }
    text += ": error " + std::to_string(code.value());
    return text;
}

// Every error of the reader leaves through here.
[[noreturn]] void throwBaseError(std::error_code code, std::string_view windowsPath,
                                 const std::string &hostPath, const DriveCSearch &drive,
                                 std::optional<DataPosition> position = {},
                                 std::optional<FileKind> kind = {})
{
    throw BaseError(code, windowsPath, hostPath, std::move(position), kind, drive);
}

// The host folder of the drive C: found, empty where drive C: is itself.
std::string_view driveCOf(const DriveCSearch &drive)
{
    return drive.looked.empty() ? std::string_view() : std::string_view(drive.looked.back().folder);
}

std::error_code lastSystemError()
{
    return {errno ? errno : EIO, std::generic_category()};
}

// Room ahead is rounded up to this.
constexpr std::size_t pageSize = 4096;

// Size of the file at `path` if it can be told; 0 otherwise, which only costs
// growing the text as it is read. Looks without opening.
std::uint64_t sizeHint(const std::string &path)
{
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    return error ? 0 : size;
}

// The room for what `bytesLeft` more bytes of base will give, at the rate
// of `count` per byte met so far (`count` from `bytes`) and a little more,
// on top of `size`; 0 where the rate cannot be told or the room would be
// beyond reason.
std::size_t roomAtRate(std::size_t size, std::size_t count, std::uint64_t bytes,
                       std::uint64_t bytesLeft)
{
    if (bytes == 0)
        return 0;
    const double rate = static_cast<double>(count) / static_cast<double>(bytes) * 1.02;
    const double wanted = static_cast<double>(size) + rate * static_cast<double>(bytesLeft) +
                          static_cast<double>(pageSize);
    return wanted < static_cast<double>(SIZE_MAX / 8) ? static_cast<std::size_t>(wanted) : 0;
}

// Makes room in `list` for what `bytesLeft` more bytes of base will give, at
// the rates of characters and of line breaks per byte met so far (`units`
// and `breaks` from `bytes`), so that the text and its index are grown in one
// step, not by doubling, which copies them on one thread while the others
// wait. Room taken ahead costs address space only: its pages get memory when
// they are written. Where even that cannot be had, the list grows as it is
// read, so that a huge damaged file fails on its own fault, not on memory
// asked for ahead.
void reserveAtRate(ListText &list, std::size_t units, std::size_t breaks, std::uint64_t bytes,
                   std::uint64_t bytesLeft) noexcept
{
    try {
        const std::size_t codes = roomAtRate(list.codes.size(), units, bytes, bytesLeft);
        if (codes > list.codes.capacity())
            list.codes.reserve(codes);
        const std::size_t lines = roomAtRate(list.breaks.size(), breaks, bytes, bytesLeft);
        if (lines > list.breaks.capacity() && lines < list.breaks.max_size())
            list.breaks.reserve(lines);
    } catch (const std::bad_alloc &) {
        // No room ahead: the list grows as it is read.
    }
}

} // namespace

BaseError::BaseError(std::error_code code, std::string_view windowsPath, std::string hostPath,
                     std::optional<DataPosition> position, std::optional<FileKind> kind,
                     DriveCSearch driveC)
    : std::system_error(code, describe(code, windowsPath, hostPath, position, kind)),
      windowsPath_(windowsPath), hostPath_(std::move(hostPath)), position_(std::move(position)),
      kind_(kind), driveC_(std::move(driveC))
{}

namespace {

// How far an open has come, and whom to tell.
struct Progress
{
    const ReadProgress *report = nullptr;
    std::uint64_t done = 0;  // bytes of the files before this one
    std::uint64_t total = 0; // bytes of both files when the open began

    void tell(std::uint64_t doneInFile) const
    {
        if (report && *report)
            (*report)(done + doneInFile, total);
    }
};

// Where a list stood before a file was read into it.
struct ListMark
{
    std::size_t codes;
    std::size_t breaks;
    bool afterCarriageReturn;
};

ListMark markOf(const ListText &list) noexcept
{
    return {list.codes.size(), list.breaks.size(), list.afterCarriageReturn};
}

void restore(ListText &list, const ListMark &mark) noexcept
{
    list.codes.truncate(mark.codes);
    list.breaks.resize(mark.breaks); // smaller: never allocates
    list.afterCarriageReturn = mark.afterCarriageReturn;
}

// Puts a list back as it was unless the reading of a file ends well: out of
// memory, or an error of the progress's own, leaves it as it was.
class ListRestore
{
public:
    explicit ListRestore(ListText &list) noexcept : list_(list), old_(markOf(list)) {}
    ~ListRestore()
    {
        if (!kept_)
            restore(list_, old_);
    }
    ListRestore(const ListRestore &) = delete;
    ListRestore &operator=(const ListRestore &) = delete;
    void keep() noexcept { kept_ = true; }
    void undo() noexcept { restore(list_, old_); }

private:
    ListText &list_;
    ListMark old_;
    bool kept_ = false;
};

// What an open shares between its two files: the threads that read and
// decode, and their buffers.
struct OpenWork
{
    pool::Crew crew;
    rounds::FileReader reader{crew};
    bool reserved = false; // whether room for the rest of the list was made
};

FileRead readFileAt(void *file, char *buffer, std::size_t size, std::uint64_t offset) noexcept
{
    return readAt(static_cast<std::FILE *>(file), buffer, size, offset);
}

// Appends the codes of the base file at `windowsPath`, decoded with `key`,
// to `list`, and tells `progress` how far it has come. Throws BaseError or
// std::bad_alloc, and then `list` is as it was.
void readBaseFile(std::string_view windowsPath, const DriveCSearch &drive, int key, ListText &list,
                  Progress &progress, OpenWork &work)
{
    const std::string path = hostPath(windowsPath, driveCOf(drive));
    // The base files are text files: a named pipe or a device could keep the
    // reading waiting for good, so only a regular file is opened.
    OpenedFile opened = openRegularFile(path);
    if (opened.error) {
        std::optional<FileKind> kind;
        if (opened.kind != FileKind::Regular)
            kind = opened.kind;
        throwBaseError(opened.error, windowsPath, path, drive, {}, kind);
    }
    FileHandle file = std::move(opened.file);

    ListRestore restore(list);
    FieldDecoder decoder(key, DecodeMethod::Fast, &work.crew);
    const auto told = [&](std::uint64_t bytesDone) {
        if (!work.reserved && list.codes.size() != 0) {
            // Once the first round tells the rates, room for the rest of the
            // open at once. (The list holds what the open decoded so far.)
            work.reserved = true;
            const std::uint64_t seen = progress.done + bytesDone;
            reserveAtRate(list, list.codes.size(), list.breaks.size(), seen,
                          progress.total > seen ? progress.total - seen : 0);
        }
        progress.tell(bytesDone);
    };
    const rounds::Outcome outcome =
        work.reader.read({readFileAt, file.get()}, decoder, key, list, opened.size, told);
    if (outcome.error) {
        restore.undo();
        throwBaseError(outcome.error, windowsPath, path, drive);
    }
    if (decoder.finish(list)) {
        errno = 0;
        if (std::fclose(file.release()) == 0) {
            restore.keep();
            progress.done += outcome.bytes;
            return;
        }
        const std::error_code code = lastSystemError();
        restore.undo();
        throwBaseError(code, windowsPath, path, drive);
    }
    restore.undo();
    const DataFault &fault = *decoder.fault();
    throwBaseError(std::make_error_code(fault.code), windowsPath, path, drive, fault.position);
}

// Reads both files into `list`.
void readInto(ListText &list, int key, const ReadProgress &progress)
{
    // Drive C: is settled once, by the first file, so that both files come
    // from the same base.
    const std::vector<DriveCPlace> places = driveCPlaces();
    const DriveCSearch drive = findDriveC(firstBaseFile, places);
    if (!drive.found)
        throwBaseError(std::make_error_code(std::errc::no_such_file_or_directory), firstBaseFile,
                       hostPath(firstBaseFile, places.front().folder), drive);
    Progress told{&progress};
    told.total = sizeHint(hostPath(firstBaseFile, driveCOf(drive))) +
                 sizeHint(hostPath(secondBaseFile, driveCOf(drive)));
    // Each file is opened only when its turn comes.
    OpenWork work;
    readBaseFile(firstBaseFile, drive, key, list, told, work);
    readBaseFile(secondBaseFile, drive, key, list, told, work);
    told.tell(0);
}

} // namespace

ListText readList(int key, const ReadProgress &progress)
{
    ListText list;
    readInto(list, key, progress);
    return list;
}

std::u16string readBase(int key, const ReadProgress &progress)
{
    ListText list;
    list.foldLineBreaks = false;
    readInto(list, key, progress);
    std::u16string text(list.codes.size(), u'\0');
    const unsigned char *const codes = list.codes.data();
    for (std::size_t i = 0; i < text.size(); ++i)
        text[i] = fromCp1251(codes[i]);
    return text;
}

} // namespace rv
