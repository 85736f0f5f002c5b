#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>

namespace rv {

// What a name in the file system stands for, links followed.
enum class FileKind { Regular, Folder, Fifo, CharacterDevice, BlockDevice, Socket, Other };

// Returns what `kind` is called in a message: "a folder", "a named pipe
// (FIFO)", ... Never throws, never allocates.
std::string_view describe(FileKind kind) noexcept;

struct FileCloser
{
    void operator()(std::FILE *file) const noexcept { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// A file opened by openRegularFile(): `file` on success, else `error` and,
// where something other than a regular file is there, what it is.
struct OpenedFile
{
    FileHandle file;
    std::error_code error;
    FileKind kind = FileKind::Regular;
    std::uint64_t size = 0; // when it was opened
};

// Opens the regular file at `path` (a link to one is followed) for binary
// reading. Opening never blocks: a named pipe without a writer, a device, a
// socket or a folder is never opened for reading and comes back as
// `kind`, with is_a_directory for a folder and not_supported for the rest.
// A missing or unreadable file gives the system's error. Allocates the stdio
// stream only; never throws.
OpenedFile openRegularFile(const std::string &path) noexcept;

// What a read of a file gave: the bytes that came, or the system's error.
struct FileRead
{
    std::size_t size = 0;
    std::error_code error;
};

// Reads `size` bytes of `file` from `offset` on into `buffer`: fewer only
// where the file ends first. The file's position is left as it was, so that
// several threads may read one file at once, each its own parts. Never
// throws, never allocates.
FileRead readAt(std::FILE *file, char *buffer, std::size_t size, std::uint64_t offset) noexcept;

} // namespace rv
