#pragma once

#include "pool.h"
#include "split.h"

#include "ratingview/platform/file.h"
#include "ratingview/text/listtext.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace rv {
class FieldDecoder;
}

// The reading of a base file in rounds of parts: every thread reads parts of
// its own straight into a buffer of its own and decodes them there, in its
// cache, so that neither reading nor decoding runs on one thread alone.
namespace rv::rounds {

// Where a file's bytes come from: read(context, buffer, size, offset) reads
// `size` bytes from `offset` on into `buffer`, fewer only where the file
// ends first, or gives the system's error. Called on several threads at
// once; never throws.
struct Source
{
    FileRead (*read)(void *context, char *buffer, std::size_t size, std::uint64_t offset) noexcept;
    void *context;
};

// The sizes the reading works in.
struct Shape
{
    // A part: its bytes and their codes fit in a processor's own cache.
    std::size_t partSize = std::size_t{256} << 10;
    // Read past a part's end to find the end of its last line; a line
    // longer than this at the end of a part sends the part to the pieces.
    std::size_t lookPast = std::size_t{16} << 10;
    // The parts of a full round, for each thread: many, so that a thread the
    // system holds back delays only a small part while the others go on.
    std::size_t partsPerThread = 16;
    // Where the parts cannot go (a fault, a field other than the common one,
    // a line too long), the file is read in pieces of this size in order:
    // small, since the way in order is some fifteen times slower than the
    // parts and the progress is told only between pieces, and the dialog
    // and the assistive tools wait for it.
    std::size_t piece = std::size_t{1} << 20;
};

// How far the reading of a file came: the bytes read and decoded, and the
// system's error where a read failed.
struct Outcome
{
    std::uint64_t bytes = 0;
    std::error_code error;
};

// Told on the calling thread, between rounds, how many bytes of the file are
// read and decoded so far. It may throw: the reading then ends with that.
using Told = std::function<void(std::uint64_t bytes)>;

// Reads base files for one open, keeping its buffers from file to file.
class FileReader
{
public:
    explicit FileReader(pool::Crew &crew, Shape shape = {}) noexcept;
    ~FileReader();
    FileReader(const FileReader &) = delete;
    FileReader &operator=(const FileReader &) = delete;

    // Reads the file `source` gives from its start until it ends, a read
    // fails or `decoder` (made with `key`, the fast way) meets a fault, and
    // appends the codes to `list` as decoder.decode() does: lines of common
    // fields in rounds of parts on the crew, the rest through the decoder in
    // order, so that faults come out as the decoder reports them. Leaves
    // decoder.finish() to the caller. `sizeHint` (0: unknown) sizes the first
    // round. Throws std::bad_alloc, or what `told` throws, with `list` then
    // grown by whole parts at most. Allocates a buffer of a part a thread,
    // room for a round's codes, and a piece where one is read.
    Outcome read(const Source &source, FieldDecoder &decoder, int key, ListText &list,
                 std::uint64_t sizeHint, const Told &told);

private:
    struct Slot;
    struct RoundEnd;
    struct BufferDelete
    {
        void operator()(char *bytes) const noexcept;
    };
    using Buffer = std::unique_ptr<char[], BufferDelete>;
    static Buffer makeBuffer(std::size_t size);

    RoundEnd round(const Source &source, std::uint64_t start, std::size_t count, unsigned key,
                   ListText &list);
    void readPart(const Source &source, std::uint64_t start, std::size_t k, unsigned worker,
                  unsigned key, bool fold);
    std::size_t settle(std::uint64_t start, std::size_t count, std::uint64_t &end, bool &fileEnd);

    pool::Crew &crew_;
    Shape shape_;
    std::vector<Buffer> inputs_; // a buffer of a part for each thread
    std::vector<Slot> slots_;    // the parts of a round, as read
    std::vector<split::Part> parts_;
    split::Scratch scratch_; // their codes, a room each
    Buffer piece_;           // for the pieces read in order, once one is
};

} // namespace rv::rounds
