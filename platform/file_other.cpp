#include "ratingview/platform/file.h"

#include <cerrno>
#include <filesystem>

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

} // namespace rv
