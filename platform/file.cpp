/*
 * Maps a file kind to a phrase held in a string literal, so the returned view never dangles.
 */
#include "ratingview/platform/file.h"

namespace rv {

std::string_view describe(FileKind kind) noexcept
{
    switch (kind) {
    case FileKind::Regular:
        return "a file";
    case FileKind::Folder:
        return "a folder";
    case FileKind::Fifo:
        return "a named pipe (FIFO)";
    case FileKind::CharacterDevice:
        return "a character device";
    case FileKind::BlockDevice:
        return "a block device";
    case FileKind::Socket:
        return "a socket";
    // Leaves for the return after the switch, which also answers a value that matches no
    // enumerator.
    case FileKind::Other:
        break;
    }
    return "something other than a file";
}

} // namespace rv
