#include "ratingview/platform/file.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <mutex>

namespace rv {

// Where the system has no POSIX calls: the kind from the standard library,
// then an ordinary open, since there named pipes and devices do not live
// among the files.
OpenedFile openRegularFile(const std::string &path) noexcept
{
    namespace fs = std::filesystem;
    OpenedFile result;
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (error) {
        result.error = error;
        return result;
    }
    switch (status.type()) {
    case fs::file_type::regular:
        break;
    case fs::file_type::directory:
        result.kind = FileKind::Folder;
        result.error = std::make_error_code(std::errc::is_a_directory);
        return result;
    case fs::file_type::fifo:
        result.kind = FileKind::Fifo;
        break;
    case fs::file_type::character:
        result.kind = FileKind::CharacterDevice;
        break;
    case fs::file_type::block:
        result.kind = FileKind::BlockDevice;
        break;
    case fs::file_type::socket:
        result.kind = FileKind::Socket;
        break;
    default:
        result.kind = FileKind::Other;
        break;
    }
    if (result.kind != FileKind::Regular) {
        result.error = std::make_error_code(std::errc::not_supported);
        return result;
    }
    errno = 0;
    result.file.reset(std::fopen(path.c_str(), "rb"));
    if (!result.file) {
        result.error = {errno ? errno : EIO, std::generic_category()};
        return result;
    }
    result.size = fs::file_size(path, error);
    if (error)
        result.size = 0;
    return result;
}

FileRead readAt(std::FILE *file, char *buffer, std::size_t size, std::uint64_t offset) noexcept
{
    // No positioned read here: a seek and a read, one thread at a time,
    // which the reads of one open share.
    static std::mutex seekAndRead;
    const std::lock_guard lock(seekAndRead);
    FileRead result;
    errno = 0;
    if (std::fseek(file, 0, SEEK_SET) != 0) {
        result.error = {errno ? errno : EIO, std::generic_category()};
        return result;
    }
    // In steps that a long offset holds, wherever long is 32 bits.
    constexpr std::uint64_t step = std::uint64_t{1} << 30;
    for (std::uint64_t left = offset; left > 0;) {
        const std::uint64_t now = std::min(left, step);
        if (std::fseek(file, static_cast<long>(now), SEEK_CUR) != 0) {
            result.error = {errno ? errno : EIO, std::generic_category()};
            return result;
        }
        left -= now;
    }
    result.size = std::fread(buffer, 1, size, file);
    if (result.size < size && std::ferror(file))
        result.error = {errno ? errno : EIO, std::generic_category()};
    return result;
}

} // namespace rv
