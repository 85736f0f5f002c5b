#include "split.h"

#include "common_fields.h"
#include "pool.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>
#include <exception>
#include <mutex>
#include <vector>

namespace rv::split {

namespace {

using fields::comma;
using fields::notSeparator;
using fields::separatorKinds;

// A piece is split between threads only when each gets at least this much;
// below it, waking a thread costs more than it saves.
constexpr std::size_t minPartSize = std::size_t{256} << 10;
constexpr std::size_t partsPerThread = 4;

// Decodes a part's fields at part.out, if it holds nothing but common
// fields; leaves `ok` false on anything else (see decodeLines()).
void decodeFields(Part &part, unsigned key) noexcept
{
    const unsigned char *p = part.begin;
    const unsigned char *const end = part.end;
    unsigned char *out = part.out;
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
        // (decodeCommonFields writes one code per field, and a part of n
        // bytes holds at most n / 2 + 1 fields, the room it has.)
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
        *out++ = static_cast<unsigned char>(value ^ key);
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

} // namespace

void decodePart(Part &part, Room &room, unsigned key, bool fold)
{
    part.ok = false;
    part.room = &room;
    const std::size_t need = static_cast<std::size_t>(part.end - part.begin) / 2 + 1;
    if (room.capacity < need) {
        room.codes.reset();
        room.capacity = 0;
        room.codes.reset(new unsigned char[need]);
        room.capacity = need;
    }
    part.out = room.codes.get();
    decodeFields(part, key);
    room.breaks.clear();
    part.folded = part.written;
    part.startsWithLineFeed = false;
    part.endsAfterCarriageReturn = false;
    if (part.ok && fold && part.written != 0) {
        part.startsWithLineFeed = part.out[0] == '\n';
        bool afterCarriageReturn = false;
        try {
            part.folded =
                foldLineBreaks(part.out, part.written, afterCarriageReturn, room.breaks, 0);
        } catch (...) {
            part.ok = false;
            throw;
        }
        part.endsAfterCarriageReturn = afterCarriageReturn;
    }
}

void place(Part *parts, std::size_t count, ListText &list)
{
    // A LF that follows a CR at the end of the part before goes with that
    // CR, which is a LF already.
    const bool fold = list.foldLineBreaks;
    bool afterCarriageReturn = list.afterCarriageReturn;
    const std::size_t oldCodes = list.codes.size();
    const std::size_t oldBreaks = list.breaks.size();
    std::size_t codes = oldCodes;
    std::size_t breaks = oldBreaks;
    for (std::size_t k = 0; k < count; ++k) {
        Part &p = parts[k];
        if (p.written == 0)
            continue;
        p.skip = fold && afterCarriageReturn && p.startsWithLineFeed ? 1 : 0;
        afterCarriageReturn = p.endsAfterCarriageReturn;
        p.codesAt = codes;
        p.breaksAt = breaks;
        codes += p.folded - p.skip;
        breaks += p.room->breaks.size() - p.skip;
    }
    list.codes.extend(codes - oldCodes);
    try {
        list.breaks.resize(breaks);
    } catch (...) {
        list.codes.truncate(oldCodes);
        throw;
    }
    list.afterCarriageReturn = afterCarriageReturn;
}

void copyPart(const Part &part, ListText &list) noexcept
{
    if (part.written == 0)
        return;
    std::memcpy(list.codes.data() + part.codesAt, part.out + part.skip, part.folded - part.skip);
    const std::vector<std::uint32_t> &breaks = part.room->breaks;
    const auto shift = static_cast<std::uint32_t>(part.codesAt - part.skip);
    for (std::size_t k = part.skip; k < breaks.size(); ++k)
        list.breaks[part.breaksAt + k - part.skip] = breaks[k] + shift;
}

void addLines(const Part *parts, std::size_t count, Lines &lines) noexcept
{
    for (std::size_t k = 0; k < count; ++k) {
        lines.lineEnds += parts[k].lineEnds;
        lines.anyField = lines.anyField || parts[k].written != 0;
    }
}

bool worthSplitting(std::size_t size) noexcept
{
    return size >= 2 * minPartSize && pool::size() > 1;
}

// Each part is decoded and folded in its thread's scratch; the part that
// ends last places them all (the prefix sums of their sizes) and grows the
// list; then each is copied to its place.
bool decodeLines(const unsigned char *begin, const unsigned char *end, unsigned key, ListText &list,
                 Lines &lines, pool::Crew &crew, Scratch &scratch)
{
    const std::size_t size = static_cast<std::size_t>(end - begin);
    // Several parts a thread, taken in turn, so that a thread the system
    // holds back (the processors are shared) delays only its own small part,
    // not the whole piece while the others wait for it.
    const std::size_t count =
        std::clamp<std::size_t>(size / minPartSize, 1, partsPerThread * pool::size());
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
        Part part;
        part.begin = partBegin;
        part.end = partEnd;
        parts.push_back(part);
        partBegin = partEnd;
    }
    const std::size_t n = parts.size();
    if (scratch.rooms.size() < n)
        scratch.rooms.resize(n);
    // One job for both steps, so that the threads are woken once: its first
    // indices decode the parts, the rest copy them. A copying index is taken
    // only after every decoding one, so it waits only for decoding under way.
    const bool fold = list.foldLineBreaks;
    std::atomic<std::size_t> decoded = 0;
    std::atomic<bool> placed = false;
    bool allOk = true;
    std::exception_ptr failure;
    std::mutex failureMutex;
    crew.run(2 * n, [&](std::size_t i) {
        if (i < n) {
            try {
                decodePart(parts[i], scratch.rooms[i], key, fold);
            } catch (...) {
                // Out of memory on whichever thread: the caller throws it.
                const std::lock_guard lock(failureMutex);
                if (!failure)
                    failure = std::current_exception();
            }
            if (decoded.fetch_add(1, std::memory_order_acq_rel) + 1 == n) {
                allOk = !failure &&
                        std::all_of(parts.begin(), parts.end(), [](const Part &p) { return p.ok; });
                if (allOk) {
                    try {
                        place(parts.data(), n, list);
                    } catch (...) {
                        failure = std::current_exception();
                        allOk = false;
                    }
                }
                placed.store(true, std::memory_order_release);
                placed.notify_all();
            }
            return;
        }
        placed.wait(false, std::memory_order_acquire);
        // The thread writes the part's place in the list itself, so that
        // the pages of a large list get their memory on every thread at once.
        if (allOk)
            copyPart(parts[i - n], list);
    });
    if (failure)
        std::rethrow_exception(failure);
    if (!allOk)
        return false;
    addLines(parts.data(), n, lines);
    return true;
}

} // namespace rv::split
