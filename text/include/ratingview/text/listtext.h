// The list as the base reader decoded it, handed to the text store as it stands.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace rv {

// Bytes in a block of their own, left unwritten until the caller writes
// them, so that each page gets its memory on the thread that first writes it
// (the decoding threads, each its own part), not on one thread ahead. Grows
// with realloc, which moves a large block by remapping its pages rather than
// copying them. Move-only.
class CodeBuffer
{
public:
    CodeBuffer() noexcept = default;
    CodeBuffer(CodeBuffer &&other) noexcept;
    CodeBuffer &operator=(CodeBuffer &&other) noexcept;
    CodeBuffer(const CodeBuffer &) = delete;
    CodeBuffer &operator=(const CodeBuffer &) = delete;
    ~CodeBuffer();

    unsigned char *data() noexcept { return data_; }
    const unsigned char *data() const noexcept { return data_; }
    std::size_t size() const noexcept { return size_; }
    std::size_t capacity() const noexcept { return capacity_; }

    // Makes room for `capacity` bytes in all; the bytes stay as they are.
    // Throws std::bad_alloc, and then nothing changed.
    void reserve(std::size_t capacity);

    // Adds `count` bytes at the end, not written, and returns where they
    // start; the caller writes them before anything reads them. Grows the
    // room by at least half when it must, so that appending is amortised.
    // Throws std::bad_alloc, and then nothing changed.
    unsigned char *extend(std::size_t count);

    // Shortens to `size` bytes; precondition size <= size(). Never throws.
    void truncate(std::size_t size) noexcept { size_ = size; }

private:
    unsigned char *data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

// The list as the reader decodes it and the viewing box's store keeps it:
// one byte a character, its Windows-1251 code (every character of a base is
// one of those 256), and, unless `foldLineBreaks` is false, its line breaks
// already folded as the box has them (each CR LF, lone CR or lone LF one LF)
// and indexed, so that the store takes both over as they stand.
struct ListText
{
    CodeBuffer codes;
    std::vector<std::uint32_t> breaks; // offsets of the LFs in `codes`, ascending
    bool foldLineBreaks = true;        // false: the codes as decoded, no index
    bool afterCarriageReturn = false;  // the last code decoded was a CR: a LF next goes
};

// Folds the `count` codes at `codes` in place as ListText says and appends
// the offset of each LF, plus `base`, to `breaks`. `afterCarriageReturn`
// says whether the code before them was a CR, and is left saying it of the
// last. Returns how many codes are left. Allocates the growth of `breaks`.
std::size_t foldLineBreaks(unsigned char *codes, std::size_t count, bool &afterCarriageReturn,
                           std::vector<std::uint32_t> &breaks, std::uint32_t base);

} // namespace rv
