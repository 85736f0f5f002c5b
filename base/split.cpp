#include "split.h"

#include "block_masks.h"
#include "common_fields.h"
#include "pool.h"

#include "ratingview/platform/cp1251.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>
#include <exception>
#include <vector>

namespace rv::split {

namespace {

using fields::comma;
using fields::notSeparator;
using fields::separatorKinds;

// A piece is split between threads only when each gets at least this much;
// below it, waking a thread costs more than it saves.
constexpr std::size_t minPartSize = std::size_t{256} << 10;

// One part of the lines, decoded on its own.
struct Part
{
    const unsigned char *begin;
    const unsigned char *end; // just after a line feed
    char16_t *out;            // room for `fields` characters
    std::size_t fields = 0;   // as countFields() counts them
    std::size_t written = 0;
    std::size_t lineEnds = 0;
    bool ok = false;
};

// Decodes a part, if it holds nothing but common fields; leaves `ok` false
// on anything else (see decodeLines()).
void decodePart(Part &part, unsigned key) noexcept
{
    const unsigned char *p = part.begin;
    const unsigned char *const end = part.end;
    char16_t *out = part.out;
    std::size_t lineEnds = 0;
    bool afterCarriageReturn = false; // (the part starts after a LF)
    bool sawField = false;
    bool pendingComma = false;
    for (;;) {
        while (p != end) {
            const unsigned kind = separatorKinds[*p];
            if (kind == notSeparator)
                break;
            lineEnds += fields::endsLine(kind, afterCarriageReturn);
            afterCarriageReturn = kind == fields::carriageReturn;
            if (kind == comma) {
                if (!sawField || pendingComma)
                    return;
                pendingComma = true;
            }
            ++p;
        }
        if (p == end)
            break;
        fields::Run run;
        const unsigned char *const stop = fields::decodeCommonFields(p, end, out, key, run);
        // (decodeCommonFields writes one character per field, and every field
        // here was counted, so it stays within the part's room.)
        if (stop != p) {
            p = stop;
            lineEnds += run.lineEnds;
            afterCarriageReturn = run.afterCarriageReturn;
            sawField = true;
            pendingComma = run.afterComma;
            continue;
        }
        // The field at p, one digit at a time. The part ends with a line feed, so
        // the digits end inside it; more than ten digits, a sign or a code
        // above 255 go back to the state machine, which reports them.
        std::uint64_t value = 0;
        const unsigned char *const first = p;
        while (fields::isDigit(*p) && p - first < 10)
            value = value * 10 + (*p++ - '0');
        if (p == first || separatorKinds[*p] == notSeparator || value > 0xFF)
            return;
        *out++ = fromCp1251(static_cast<unsigned char>(value ^ key));
        sawField = true;
        pendingComma = false;
        afterCarriageReturn = false;
    }
    if (pendingComma)
        return;
    part.written = static_cast<std::size_t>(out - part.out);
    part.lineEnds = lineEnds;
    part.ok = true;
}

// Counts the fields of a part that starts just after a line feed: the bytes
// that are no separator and follow one. For a part of common fields this is
// exactly what decodePart() writes, so the text can be grown by exactly that
// much before the parts are decoded straight into their places.
std::size_t countFields(const unsigned char *p, const unsigned char *end) noexcept
{
    std::size_t count = 0;
    std::uint64_t previous = 1; // the byte before the part is a line feed
    while (end - p >= 64) {
        const BlockMasks masks = classifyBlock(p);
        const std::uint64_t fields = ~(masks.blanks | masks.commas);
        // A field starts at a field byte whose lower neighbour is none: the
        // shift moves each byte's bit onto the byte after it, and bit 0 takes
        // the last byte of the block before (masked out unless a separator).
        count +=
            static_cast<std::size_t>(std::popcount(fields & ~((fields << 1) | (previous ^ 1))));
        previous = ~fields >> 63; // 1 when the block ends in a separator
        p += 64;
    }
    for (; p != end; ++p) {
        const bool separator = separatorKinds[*p] != notSeparator;
        count += !separator && previous;
        previous = separator;
    }
    return count;
}

} // namespace

bool worthSplitting(std::size_t size) noexcept
{
    return size >= 2 * minPartSize && pool::size() > 1;
}

// The parts' fields are counted first, the text grown by exactly that many
// characters, and each part decoded straight into its place.
bool decodeLines(const unsigned char *begin, const unsigned char *end, unsigned key,
                 std::u16string &text, Lines &lines, pool::Crew &crew)
{
    const std::size_t size = static_cast<std::size_t>(end - begin);
    const std::size_t count = std::clamp<std::size_t>(size / minPartSize, 1, pool::size());
    std::vector<Part> parts;
    parts.reserve(count);
    // Each part ends just after the first line feed at or past its equal
    // share of the bytes, so that every part is whole lines; a long line can
    // carry a part past the next share, hence the max(), and the parts may
    // come out fewer than `count`.
    for (const unsigned char *partBegin = begin; partBegin < end;) {
        const unsigned char *partEnd = end;
        if (parts.size() + 1 < count) {
            const auto *at = std::max(partBegin, begin + size * (parts.size() + 1) / count);
            partEnd = static_cast<const unsigned char *>(
                std::memchr(at, '\n', static_cast<std::size_t>(end - at)));
            partEnd = partEnd ? partEnd + 1 : end;
        }
        parts.push_back(Part{partBegin, partEnd, nullptr});
        partBegin = partEnd;
    }
    // One job for both steps, so that the threads are woken once: its first
    // indices count the parts, the rest decode them. A decoding index is
    // taken only after every counting one, so it waits only for counts under
    // way; the count that ends last grows the text and places the parts.
    const std::size_t old = text.size();
    const std::size_t n = parts.size();
    std::atomic<std::size_t> counted = 0;
    std::atomic<bool> placed = false;
    std::exception_ptr failure;
    crew.run(2 * n, [&](std::size_t i) {
        if (i < n) {
            parts[i].fields = countFields(parts[i].begin, parts[i].end);
            if (counted.fetch_add(1, std::memory_order_acq_rel) + 1 == n) {
                try {
                    std::size_t fields = 0;
                    for (const Part &part : parts)
                        fields += part.fields;
                    text.resize(old + fields);
                    char16_t *room = text.data() + old;
                    for (Part &part : parts) {
                        part.out = room;
                        room += part.fields;
                    }
                } catch (...) {
                    // Out of memory on whichever thread: the caller throws it.
                    failure = std::current_exception();
                }
                placed.store(true, std::memory_order_release);
                placed.notify_all();
            }
            return;
        }
        placed.wait(false, std::memory_order_acquire);
        if (!failure)
            decodePart(parts[i - n], key);
    });
    if (failure)
        std::rethrow_exception(failure);

    // A part that stopped early, or wrote other than its count (a field the
    // counting took for one but decoding did not), makes the caller decode
    // the lines again in order.
    const bool allOk = std::all_of(parts.begin(), parts.end(), [](const Part &part) {
        return part.ok && part.written == part.fields;
    });
    if (!allOk) {
        text.resize(old);
        return false;
    }
    for (const Part &part : parts) {
        lines.lineEnds += part.lineEnds;
        lines.anyField = lines.anyField || part.written != 0;
    }
    return true;
}

} // namespace rv::split
