#pragma once

// A file in memory, read as the base reader reads a file, for its tests.

#include "ratingview/platform/file.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace rv::fixture {

// Reads `size` bytes at `offset` of the bytes `context` (a std::string_view)
// stands for, as readAt() reads a file.
inline FileRead readMemory(void *context, char *buffer, std::size_t size,
                           std::uint64_t offset) noexcept
{
    const std::string_view file = *static_cast<const std::string_view *>(context);
    FileRead read;
    if (offset < file.size()) {
        read.size = std::min<std::size_t>(size, file.size() - static_cast<std::size_t>(offset));
        std::memcpy(buffer, file.data() + offset, read.size);
    }
    return read;
}

} // namespace rv::fixture
