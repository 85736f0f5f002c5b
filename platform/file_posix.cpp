#include "ratingview/platform/file.h"

#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace rv {

namespace {

FileKind kindOf(mode_t mode) noexcept
{
    if (S_ISREG(mode))
        return FileKind::Regular;
    if (S_ISDIR(mode))
        return FileKind::Folder;
    if (S_ISFIFO(mode))
        return FileKind::Fifo;
    if (S_ISCHR(mode))
        return FileKind::CharacterDevice;
    if (S_ISBLK(mode))
        return FileKind::BlockDevice;
    if (S_ISSOCK(mode))
        return FileKind::Socket;
    return FileKind::Other;
}

std::error_code lastError() noexcept
{
    return {errno ? errno : EIO, std::generic_category()};
}

OpenedFile refused(FileKind kind) noexcept
{
    OpenedFile result;
    result.kind = kind;
    result.error = std::make_error_code(kind == FileKind::Folder ? std::errc::is_a_directory
                                                                 : std::errc::not_supported);
    return result;
}

} // namespace

OpenedFile openRegularFile(const std::string &path) noexcept
{
    OpenedFile result;
    // Look before opening: opening a device can act on it, and opening a
    // named pipe waits for a writer.
    struct stat info = {};
    errno = 0;
    if (::stat(path.c_str(), &info) != 0) {
        result.error = lastError();
        return result;
    }
    if (!S_ISREG(info.st_mode))
        return refused(kindOf(info.st_mode));
    // The name may stand for something else by now: open without waiting,
    // and look again at what was opened.
    errno = 0;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        result.error = lastError();
        return result;
    }
    if (::fstat(fd, &info) != 0) {
        result.error = lastError();
        ::close(fd);
        return result;
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        return refused(kindOf(info.st_mode));
    }
    // Reads of a regular file wait for the disk, not for a writer; some file
    // systems would still answer a non-blocking read with "try again".
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags == -1 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == -1) {
        result.error = lastError();
        ::close(fd);
        return result;
    }
    errno = 0;
    result.file.reset(::fdopen(fd, "rb"));
    if (!result.file) {
        result.error = lastError();
        ::close(fd);
        return result;
    }
    result.size = static_cast<std::uint64_t>(info.st_size);
    return result;
}

FileRead readAt(std::FILE *file, char *buffer, std::size_t size, std::uint64_t offset) noexcept
{
    FileRead result;
    const int fd = ::fileno(file);
    // pread may give fewer bytes than asked before the end (a signal, a
    // large request): ask again for the rest until the file ends.
    while (result.size < size) {
        const std::uint64_t at = offset + result.size;
        if (at > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()))
            break; // past the largest offset the system can name: the end
        errno = 0;
        const ssize_t got =
            ::pread(fd, buffer + result.size, size - result.size, static_cast<off_t>(at));
        if (got > 0) {
            result.size += static_cast<std::size_t>(got);
            continue;
        }
        if (got == 0)
            break;
        if (errno == EINTR)
            continue;
        result.error = lastError();
        break;
    }
    return result;
}

} // namespace rv
