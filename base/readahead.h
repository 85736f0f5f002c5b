#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <mutex>
#include <system_error>
#include <thread>

// Reading the next piece of a base file while the last one is decoded.
namespace rv {

// One read of a piece of a base file: how much came, or the system's error.
struct Chunk
{
    std::size_t size = 0;
    std::error_code error;
};

// Reads the next piece into `buffer`. Whichever thread runs it, the error is
// taken from that thread's errno. Never throws.
Chunk readChunk(std::FILE *file, char *buffer, std::size_t size) noexcept;

// One thread that reads ahead for a whole open, made on the first read and
// ended with the object, instead of a thread for every piece. Where no thread
// can be had, each read is done at once on the calling thread.
class ReadAhead
{
public:
    ReadAhead() noexcept = default;
    ~ReadAhead();
    ReadAhead(const ReadAhead &) = delete;
    ReadAhead &operator=(const ReadAhead &) = delete;

    // Starts reading `size` bytes of `file` into `buffer`; collect() gives
    // the result. One read at a time: each start() is followed by a
    // collect() before the next. Never throws.
    void start(std::FILE *file, char *buffer, std::size_t size) noexcept;

    // Waits for the read start() began and returns what came. Never throws.
    Chunk collect() noexcept;

private:
    void serve();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::FILE *file_ = nullptr; // the read asked for, while it waits
    char *buffer_ = nullptr;
    std::size_t size_ = 0;
    bool asked_ = false;
    bool ready_ = false;
    bool stopping_ = false;
    Chunk result_;
    std::thread thread_;
    bool tried_ = false; // whether a thread was asked for yet
};

} // namespace rv
