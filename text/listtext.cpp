// The list's bytes as decoded, and the folding of their line breaks.
#include "ratingview/text/listtext.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace rv {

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
    void *const grown = std::realloc(data_, capacity);
    if (!grown)
        throw std::bad_alloc();
    data_ = static_cast<unsigned char *>(grown);
    capacity_ = capacity;
}

unsigned char *CodeBuffer::extend(std::size_t count)
{
    if (count > capacity_ - size_) {
        if (count > SIZE_MAX - size_)
            throw std::bad_alloc();
        reserve(std::max(size_ + count, capacity_ + capacity_ / 2));
    }
    unsigned char *const at = data_ + size_;
    size_ += count;
    return at;
}

std::size_t foldLineBreaks(unsigned char *p, std::size_t n, bool &afterCarriageReturn,
                           std::vector<std::uint32_t> &breaks, std::uint32_t base)
{
    std::size_t r = 0; // read
    std::size_t w = 0; // write; behind r once a CR LF has been folded
    bool afterCr = afterCarriageReturn;
    // One code the slow way: a break, or a code moved down behind a CR LF.
    const auto step = [&] {
        unsigned char c = p[r++];
        if (c == '\n' && afterCr) {
            afterCr = false;
            return;
        }
        afterCr = c == '\r';
        if (afterCr)
            c = '\n';
        if (c == '\n')
            breaks.push_back(base + static_cast<std::uint32_t>(w));
        p[w++] = c;
    };
#if defined(__SSE2__)
    // Sixteen codes a compare; a block without CR or LF (most of a list: a
    // line is some 70 codes) is only read, or moved down with one store once
    // a CR LF has shortened the text. The codes were just written by the
    // same thread, so the pass runs in its cache.
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    while (r + 16 <= n) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + r));
        const int mask =
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr)));
        if (mask == 0) {
            if (w != r)
                _mm_storeu_si128(reinterpret_cast<__m128i *>(p + w), v);
            r += 16;
            w += 16;
            afterCr = false;
            continue;
        }
        // Move the codes before the first CR or LF down, then that one the
        // slow way, and go on from just after it.
        const auto before = static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
        if (before != 0) {
            if (w != r)
                std::memmove(p + w, p + r, before);
            r += before;
            w += before;
            afterCr = false;
        }
        step();
    }
#endif
    while (r < n)
        step();
    afterCarriageReturn = afterCr;
    return w;
}

} // namespace rv
