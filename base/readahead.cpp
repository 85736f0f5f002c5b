/*
 * Reads one piece at a time on a helper thread, so that the caller can decode one buffer while
 * another fills. start() posts a request under mutex_, serve() takes it and reads with the lock
 * released, and collect() waits for the result.
 */
#include "readahead.h"

#include <cerrno>
#include <new>

namespace rv {

Chunk readChunk(std::FILE *file, char *buffer, std::size_t size) noexcept
{
    // A failing fread() need not set errno, so a value left by an earlier call must not pass for
    // its error.
    errno = 0;
    Chunk chunk;
    chunk.size = std::fread(buffer, 1, size, file);
    // A short read alone means the end of the file: 100 bytes got of 4096 give size 100 and no
    // error.
    if (chunk.size < size && std::ferror(file))
        chunk.error = {errno ? errno : EIO, std::generic_category()};
    return chunk;
}

ReadAhead::~ReadAhead()
{
    if (!thread_.joinable())
        return;
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void ReadAhead::start(std::FILE *file, char *buffer, std::size_t size) noexcept
{
    if (!tried_) {
        tried_ = true;
        try {
            thread_ = std::thread([this] { serve(); });
        } catch (const std::system_error &) {
            // No thread to be had: every read is done at once, below.
        } catch (const std::bad_alloc &) {
            // No memory for a thread's state: the same.
        }
    }
    // No other thread exists here, so the result is set without the lock.
    if (!thread_.joinable()) {
        result_ = readChunk(file, buffer, size);
        ready_ = true;
        return;
    }
    {
        const std::lock_guard lock(mutex_);
        file_ = file;
        buffer_ = buffer;
        size_ = size;
        asked_ = true;
        ready_ = false;
    }
    wake_.notify_one();
}

Chunk ReadAhead::collect() noexcept
{
    std::unique_lock lock(mutex_);
    done_.wait(lock, [this] { return ready_; });
    ready_ = false;
    return result_;
}

void ReadAhead::serve()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || asked_; });
        if (stopping_)
            return;
        // Cleared before the read, so that each request is served once.
        asked_ = false;
        std::FILE *const file = file_;
        char *const buffer = buffer_;
        const std::size_t size = size_;
        lock.unlock();
        const Chunk chunk = readChunk(file, buffer, size);
        lock.lock();
        result_ = chunk;
        ready_ = true;
        done_.notify_one();
    }
}

} // namespace rv
