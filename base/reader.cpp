#include "ratingview/base/reader.h"

#include "ratingview/base/decoder.h"
#include "ratingview/platform/drive.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <vector>

namespace rv {

namespace {

// One read buffer of this size: large reads, bounded memory.
constexpr std::size_t chunkSize = std::size_t{1} << 20;

std::string describe(std::error_code code, std::string_view windowsPath,
                     const std::string &hostPath, const std::optional<DataPosition> &position)
{
    std::string text(windowsPath);
    text += " (";
    text += hostPath;
    text += ')';
    if (position) {
        text += ", line " + std::to_string(position->line);
        text += ", column " + std::to_string(position->column);
        text += ", found \"" + position->found + '"';
    }
    text += ": error " + std::to_string(code.value());
    return text;
}

// Every error of the reader leaves through here.
[[noreturn]] void raise(std::error_code code, std::string_view windowsPath,
                        const std::string &hostPath, std::optional<DataPosition> position = {})
{
    throw BaseError(code, windowsPath, hostPath, std::move(position));
}

std::error_code lastSystemError()
{
    return {errno ? errno : EIO, std::generic_category()};
}

struct FileCloser
{
    void operator()(std::FILE *file) const noexcept { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

} // namespace

BaseError::BaseError(std::error_code code, std::string_view windowsPath, std::string hostPath,
                     std::optional<DataPosition> position)
    : std::system_error(code, describe(code, windowsPath, hostPath, position)),
      windowsPath_(windowsPath), hostPath_(std::move(hostPath)), position_(std::move(position))
{}

void readBaseFile(std::string_view windowsPath, int key, std::u16string &text)
{
    const std::string path = hostPath(windowsPath);
    errno = 0;
    FileHandle file(std::fopen(path.c_str(), "rb"));
    if (!file)
        raise(lastSystemError(), windowsPath, path);
    // Reads go straight into our buffer, not through stdio's.
    std::setvbuf(file.get(), nullptr, _IONBF, 0);

    const std::size_t old = text.size();
    FieldDecoder decoder(key);
    std::vector<char> buffer(chunkSize);
    for (;;) {
        errno = 0;
        const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), file.get());
        if (got < buffer.size() && std::ferror(file.get())) {
            const std::error_code code = lastSystemError();
            text.resize(old);
            raise(code, windowsPath, path);
        }
        if (!decoder.decode({buffer.data(), got}, text))
            break;
        if (got < buffer.size())
            break; // end of file
    }
    if (decoder.finish(text)) {
        errno = 0;
        if (std::fclose(file.release()) == 0)
            return;
        const std::error_code code = lastSystemError();
        text.resize(old);
        raise(code, windowsPath, path);
    }
    text.resize(old);
    const DataFault &fault = *decoder.fault();
    raise(std::make_error_code(fault.code), windowsPath, path, fault.position);
}

std::u16string readBase(int key)
{
    std::u16string text;
    readBaseFile(firstBaseFile, key, text);
    readBaseFile(secondBaseFile, key, text);
    return text;
}

} // namespace rv
