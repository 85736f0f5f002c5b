#include "ratingview/base/reader.h"

#include "ratingview/base/decoder.h"
#include "ratingview/platform/drive.h"
#include "ratingview/platform/file.h"
#include "ratingview/platform/memory.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <future>
#include <memory>
#include <new>
#include <vector>

namespace rv {

namespace {

// Reads of this size: few and large, each split between the decoder's
// threads, with memory bounded whatever the size of the file.
constexpr std::size_t chunkSize = std::size_t{8} << 20;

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
                                 const std::string &hostPath,
                                 std::optional<DataPosition> position = {},
                                 std::optional<FileKind> kind = {})
{
    throw BaseError(code, windowsPath, hostPath, std::move(position), kind);
}

std::error_code lastSystemError()
{
    return {errno ? errno : EIO, std::generic_category()};
}

// The read buffer starts on a page, since the system copies into an aligned
// buffer several times faster than into one a few bytes off, and a large one
// on a large page, so that its first filling costs few page faults.
constexpr std::size_t pageSize = 4096;
constexpr std::size_t largePageSize = std::size_t{2} << 20;

struct BufferDelete
{
    std::align_val_t alignment;
    void operator()(char *bytes) const noexcept { ::operator delete[](bytes, alignment); }
};
using Buffer = std::unique_ptr<char[], BufferDelete>;

// A buffer of `size` bytes, left uninitialised, so that pages the reads never
// reach cost nothing.
Buffer makeBuffer(std::size_t size)
{
    const std::align_val_t alignment{size >= largePageSize ? largePageSize : pageSize};
    Buffer buffer(static_cast<char *>(::operator new[](size, alignment)), BufferDelete{alignment});
    adviseLargePages(buffer.get(), size);
    return buffer;
}

// Size of the file at `path` if it can be told; 0 otherwise, which only costs
// growing the text as it is read. Looks without opening.
std::uint64_t sizeHint(const std::string &path)
{
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    return error ? 0 : size;
}

// The most room made ahead: a list several times the size of a world rating
// list. Past it the text grows as it is read, so that a huge damaged file
// fails on its own fault, not on memory asked for ahead.
constexpr std::size_t mostUnitsAhead = std::size_t{1} << 28;

// Makes room in `text` for `fileBytes` more bytes of base file in one step, so
// that the text is never copied to grow, and in large pages, so that filling
// it costs few page faults: for a large base both cost more than decoding.
void reserveFor(std::u16string &text, std::uint64_t fileBytes)
{
    text.reserve(text.size() + std::min(FieldDecoder::roomFor(fileBytes), mostUnitsAhead));
    adviseLargePages(text.data(), text.capacity() * sizeof(char16_t));
}

// One read of a piece of a base file: how much came, or the system's error.
struct Chunk
{
    std::size_t size = 0;
    std::error_code error;
};

// Reads the next piece into `buffer`. Whichever thread runs it, the error is
// taken from that thread's errno.
Chunk readChunk(std::FILE *file, char *buffer, std::size_t size) noexcept
{
    errno = 0;
    Chunk chunk;
    chunk.size = std::fread(buffer, 1, size, file);
    if (chunk.size < size && std::ferror(file))
        chunk.error = lastSystemError();
    return chunk;
}

// Where the text of a file will go, so that its pages can be given memory on
// the reading thread before the decoder writes them: giving a page memory
// costs about as much as decoding what fills it.
struct TextRoom
{
    char16_t *begin = nullptr; // the text's characters, fixed while it has room
    std::size_t capacity = 0;  // characters there is room for
    std::size_t prefaulted = 0;
};

// Reads the next piece into `buffer`, then gives memory to the text's
// characters up to `ahead`.
Chunk readAndPrefault(std::FILE *file, char *buffer, std::size_t size, const TextRoom &room,
                      std::size_t ahead) noexcept
{
    const Chunk chunk = readChunk(file, buffer, size);
    if (room.begin && ahead > room.prefaulted)
        prefaultPages(room.begin + room.prefaulted, (ahead - room.prefaulted) * sizeof(char16_t));
    return chunk;
}

// Starts reading the next piece on another thread; where no thread can be
// had, reads it here and now.
std::future<Chunk> readAhead(std::FILE *file, char *buffer, std::size_t size, const TextRoom &room,
                             std::size_t ahead)
{
    try {
        return std::async(std::launch::async, readAndPrefault, file, buffer, size, room, ahead);
    } catch (const std::system_error &) {
        std::promise<Chunk> now;
        now.set_value(readAndPrefault(file, buffer, size, room, ahead));
        return now.get_future();
    }
}

} // namespace

BaseError::BaseError(std::error_code code, std::string_view windowsPath, std::string hostPath,
                     std::optional<DataPosition> position, std::optional<FileKind> kind)
    : std::system_error(code, describe(code, windowsPath, hostPath, position, kind)),
      windowsPath_(windowsPath), hostPath_(std::move(hostPath)), position_(std::move(position)),
      kind_(kind)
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

// Puts a text back to its old size unless the reading of a file ends well:
// out of memory, or an error of the progress's own, leaves it as it was.
class TextRestore
{
public:
    explicit TextRestore(std::u16string &text) noexcept : text_(text), old_(text.size()) {}
    ~TextRestore()
    {
        if (!kept_)
            text_.resize(old_); // smaller: never allocates
    }
    TextRestore(const TextRestore &) = delete;
    TextRestore &operator=(const TextRestore &) = delete;
    void keep() noexcept { kept_ = true; }

private:
    std::u16string &text_;
    std::size_t old_;
    bool kept_ = false;
};

// Appends the characters of the base file at `windowsPath`, decoded with
// `key`, to `text`, and tells `progress` how far it has come. Throws
// BaseError or std::bad_alloc, and then `text` is as it was.
void readBaseFile(std::string_view windowsPath, int key, std::u16string &text, Progress &progress)
{
    const std::string path = hostPath(windowsPath);
    // The base files are text files: a named pipe or a device could keep the
    // reading waiting for good, so only a regular file is opened.
    OpenedFile opened = openRegularFile(path);
    if (opened.error) {
        std::optional<FileKind> kind;
        if (opened.kind != FileKind::Regular)
            kind = opened.kind;
        throwBaseError(opened.error, windowsPath, path, {}, kind);
    }
    FileHandle file = std::move(opened.file);
    // Reads go straight into our buffer, not through stdio's.
    std::setvbuf(file.get(), nullptr, _IONBF, 0);

    const std::uint64_t hint = opened.size;
    reserveFor(text, hint);
    const std::size_t old = text.size();
    TextRestore restore(text);
    FieldDecoder decoder(key);
    // A small file is read whole at once: one byte more than it holds, so
    // that the first read already meets its end.
    const std::size_t pieceSize = hint != 0 && hint < chunkSize
                                      ? (static_cast<std::size_t>(hint) / pageSize + 1) * pageSize
                                      : chunkSize;
    // Two halves: the next piece is read into one while the other is decoded,
    // so that reading costs next to no time of its own.
    const Buffer buffer = makeBuffer(2 * pieceSize);
    char *const buffers[2] = {buffer.get(), buffer.get() + pieceSize};
    // While the room reserved for the file lasts, the text does not move.
    TextRoom room;
    if (hint != 0 && text.capacity() - old >= FieldDecoder::roomFor(hint))
        room = {text.data(), text.capacity(), text.size()};
    std::uint64_t bytesDone = 0;
    Chunk chunk = readChunk(file.get(), buffers[0], pieceSize);
    for (unsigned current = 0;; current ^= 1) {
        if (chunk.error) {
            text.resize(old);
            throwBaseError(chunk.error, windowsPath, path);
        }
        const bool more = chunk.size == pieceSize;
        std::future<Chunk> next;
        std::size_t ahead = 0;
        if (more) {
            // Room for this piece and the next at the rate of characters
            // per byte so far (a quarter to begin with), and a little more.
            const double rate =
                bytesDone
                    ? static_cast<double>(text.size() - old) / static_cast<double>(bytesDone) + 0.01
                    : 0.26;
            ahead = std::min(
                room.capacity,
                text.size() + static_cast<std::size_t>(rate * 2 * static_cast<double>(pieceSize)));
            next = readAhead(file.get(), buffers[current ^ 1], pieceSize, room, ahead);
        }
        const bool decoded = decoder.decode({buffers[current], chunk.size}, text);
        bytesDone += chunk.size;
        if (decoded && more)
            progress.tell(bytesDone); // while the next piece is read
        if (more) {
            chunk = next.get(); // the read ends before its buffer does, fault or not
            room.prefaulted = std::max(room.prefaulted, ahead);
        }
        if (!decoded || !more)
            break;
    }
    if (decoder.finish(text)) {
        errno = 0;
        if (std::fclose(file.release()) == 0) {
            restore.keep();
            progress.done += bytesDone;
            return;
        }
        const std::error_code code = lastSystemError();
        text.resize(old);
        throwBaseError(code, windowsPath, path);
    }
    text.resize(old);
    const DataFault &fault = *decoder.fault();
    throwBaseError(std::make_error_code(fault.code), windowsPath, path, fault.position);
}

} // namespace

std::u16string readBase(int key, const ReadProgress &progress)
{
    std::u16string text;
    Progress told{&progress};
    told.total = sizeHint(hostPath(firstBaseFile)) + sizeHint(hostPath(secondBaseFile));
    // Room for both files at once; each file is still opened only when its turn comes.
    reserveFor(text, told.total);
    readBaseFile(firstBaseFile, key, text, told);
    readBaseFile(secondBaseFile, key, text, told);
    told.tell(0);
    return text;
}

} // namespace rv
