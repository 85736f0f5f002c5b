// The list's bytes as decoded, and the folding of their line breaks.
#include "ratingview/text/listtext.h"
#include "ratingview/text/linebreaks.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <utility>

namespace rv {

// Keeps one block from the realloc family through moves, growth and release, and folds line breaks
// within such bytes. A buffer moved from is left null with zero size and capacity, so its
// destructor frees nothing and it can grow again.
CodeBuffer::CodeBuffer(CodeBuffer &&other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0))
{}

CodeBuffer &CodeBuffer::operator=(CodeBuffer &&other) noexcept
{
    if (this != &other) {
        std::free(data_);
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
    }
    return *this;
}

CodeBuffer::~CodeBuffer()
{
    std::free(data_);
}

void CodeBuffer::reserve(std::size_t capacity)
{
    if (capacity <= capacity_)
        return;
    // On the first call data_ is null and realloc acts as malloc. On failure the old block stays
    // allocated, so data_ keeps it until the result is checked.
    void *const grown = std::realloc(data_, capacity);
    if (!grown)
        throw std::bad_alloc();
    data_ = static_cast<unsigned char *>(grown);
    capacity_ = capacity;
}

unsigned char *CodeBuffer::extend(std::size_t count)
{
    // Compares with the room left, since size_ + count could wrap around.
    if (count > capacity_ - size_) {
        if (count > SIZE_MAX - size_)
            throw std::bad_alloc();
        // With 900 of 1000 bytes used, adding 200 needs 1100, but half as much again gives 1500,
        // so 1500 is reserved.
        reserve(std::max(size_ + count, capacity_ + capacity_ / 2));
    }
    // Taken after reserve(), which may move the block and leave earlier pointers dangling.
    unsigned char *const at = data_ + size_;
    size_ += count;
    return at;
}

std::size_t foldLineBreaks(unsigned char *codes, std::size_t count, bool &afterCarriageReturn,
                           std::vector<std::uint32_t> &breaks, std::uint32_t base)
{
    // Six arguments pick the template, not this function again; input and output may be the same
    // because writing never overtakes reading.
    return foldLineBreaks(codes, count, codes, afterCarriageReturn, breaks, base);
}

} // namespace rv
