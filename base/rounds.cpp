#include "rounds.h"

#include "ratingview/base/decoder.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <mutex>
#include <new>

namespace rv::rounds {

namespace {

// Buffers start on a page, since the system copies into an aligned buffer
// several times faster than into one a few bytes off.
constexpr std::size_t pageSize = 4096;

// The last line feed in [begin, end), or null.
const unsigned char *lastLineFeed(const unsigned char *begin, const unsigned char *end) noexcept
{
    while (end != begin)
        if (*--end == '\n')
            return end;
    return nullptr;
}

const unsigned char *firstLineFeed(const unsigned char *begin, const unsigned char *end) noexcept
{
    if (begin >= end)
        return nullptr;
    return static_cast<const unsigned char *>(
        std::memchr(begin, '\n', static_cast<std::size_t>(end - begin)));
}

} // namespace

// A part of a round as its thread read it. Part k of a round that starts at
// S covers the lines that start in [S + k * partSize, S + (k + 1) *
// partSize): from just after the first line feed at or past one byte before
// its first offset (S itself for the first part, which follows a line feed)
// to just after the first line feed at or past one byte before its last
// offset, so that the parts meet without a gap and each is whole lines, and
// each thread finds both ends in its own read.
struct FileReader::Slot
{
    enum class State : unsigned char {
        Failed, // not read, not common fields, or a line too long to find its end
        Lines,  // whole lines that end before the file does
        Last,   // the file ended in it: whole lines, then `tail`
    };
    State state = State::Failed;
    unsigned worker = 0;       // the thread that read and decoded it
    std::uint64_t beginAt = 0; // file offsets of its lines
    std::uint64_t endAt = 0;
    std::string tail; // for the last part: what follows its last line feed
};

struct FileReader::RoundEnd
{
    std::uint64_t bytes = 0; // of whole lines read, decoded and appended
    split::Lines lines;
    bool fileEnd = false; // the file ended in the round; `tail` left for the decoder
    bool stopped = false; // a part failed: the next bytes go in order
    const std::string *tail = nullptr;
};

void FileReader::BufferDelete::operator()(char *bytes) const noexcept
{
    ::operator delete[](bytes, std::align_val_t{pageSize});
}

// Left uninitialised, so that pages the reads never reach cost nothing.
FileReader::Buffer FileReader::makeBuffer(std::size_t size)
{
    return Buffer(static_cast<char *>(::operator new[](size, std::align_val_t{pageSize})));
}

FileReader::FileReader(pool::Crew &crew, Shape shape) noexcept : crew_(crew), shape_(shape) {}

FileReader::~FileReader() = default;

// Reads part k of the round that starts at `start` into the thread's own
// buffer and decodes it into its room there. Throws std::bad_alloc.
void FileReader::readPart(const Source &source, std::uint64_t start, std::size_t k, unsigned worker,
                          unsigned key, bool fold)
{
    Slot &slot = slots_[k];
    slot.state = Slot::State::Failed;
    slot.worker = worker;
    slot.tail.clear();
    const std::size_t window = shape_.partSize + shape_.lookPast + 1;
    Buffer &input = inputs_[worker];
    if (!input)
        input = makeBuffer(window); // on the thread that reads into it
    const std::uint64_t first = start + k * shape_.partSize;
    const std::uint64_t from = k == 0 ? start : first - 1;
    const std::uint64_t last = first + shape_.partSize; // one past
    const std::size_t wanted = static_cast<std::size_t>(last + shape_.lookPast - from);
    const FileRead read = source.read(source.context, input.get(), wanted, from);
    if (read.error)
        return; // read again in order, which reports it
    const auto *const data = reinterpret_cast<const unsigned char *>(input.get());
    const unsigned char *const end = data + read.size;
    const bool fileEnds = read.size < wanted;

    const unsigned char *begin = data;
    if (k != 0) {
        const unsigned char *const lineFeed =
            firstLineFeed(data, data + std::min<std::size_t>(read.size, shape_.partSize));
        if (!lineFeed)
            return; // no line starts in it; the part before ends at the file's end or failed
        begin = lineFeed + 1;
    }
    const unsigned char *linesEnd = nullptr;
    if (const unsigned char *endFeed = firstLineFeed(data + (last - 1 - from), end)) {
        linesEnd = endFeed + 1;
        slot.state = Slot::State::Lines;
    } else if (fileEnds) {
        const unsigned char *const lineFeed = lastLineFeed(begin, end);
        linesEnd = lineFeed ? lineFeed + 1 : begin;
        slot.tail.assign(reinterpret_cast<const char *>(linesEnd),
                         static_cast<std::size_t>(end - linesEnd));
        slot.state = Slot::State::Last;
    } else {
        return; // a line too long to find its end here
    }
    slot.beginAt = from + static_cast<std::uint64_t>(begin - data);
    slot.endAt = from + static_cast<std::uint64_t>(linesEnd - data);

    split::Part &part = parts_[k];
    part = split::Part{};
    part.begin = begin;
    part.end = linesEnd;
    try {
        split::decodePart(part, scratch_.rooms[k], key, fold);
    } catch (...) {
        slot.state = Slot::State::Failed;
        throw;
    }
    if (!part.ok)
        slot.state = Slot::State::Failed;
}

// Takes the parts in order up to the first that failed or does not meet the
// one before (the file changed between their reads), or the one the file
// ends in. Returns how many, and where they end.
std::size_t FileReader::settle(std::uint64_t start, std::size_t count, std::uint64_t &end,
                               bool &fileEnd)
{
    end = start;
    fileEnd = false;
    std::size_t taken = 0;
    while (taken < count) {
        const Slot &slot = slots_[taken];
        if (slot.state == Slot::State::Failed || slot.beginAt != end)
            break;
        end = slot.endAt;
        ++taken;
        if (slot.state == Slot::State::Last) {
            fileEnd = true;
            break;
        }
    }
    return taken;
}

// One round of `count` parts from `start`, which follows a line feed (or
// is the file's start), in one job of the crew, so that its threads are
// woken once: its first indices read and decode the parts, the one that ends
// last places them, and the rest copy them, each thread the parts it decoded
// first, from its own cache, so that the list's pages also get their memory
// on every thread.
FileReader::RoundEnd FileReader::round(const Source &source, std::uint64_t start, std::size_t count,
                                       unsigned key, ListText &list)
{
    if (count > 1)
        crew_.start();
    const unsigned workers = count > 1 ? crew_.workers() : 1;
    if (inputs_.size() < workers)
        inputs_.resize(workers);
    if (slots_.size() < count) {
        slots_.resize(count);
        parts_.resize(count);
        scratch_.rooms.resize(count);
    }
    const bool fold = list.foldLineBreaks;
    std::vector<std::atomic<bool>> copied(workers); // the parts of each thread, claimed
    std::atomic<std::size_t> decoded = 0;
    std::atomic<bool> placed = false;
    std::exception_ptr failure;
    std::mutex failureMutex;
    RoundEnd result;
    std::size_t taken = 0;
    const auto copyPartsOf = [&](unsigned worker) {
        if (copied[worker].exchange(true, std::memory_order_relaxed))
            return;
        for (std::size_t k = 0; k < taken; ++k)
            if (slots_[k].worker == worker)
                split::copyPart(parts_[k], list);
    };
    const auto job = [&](std::size_t i, unsigned worker) {
        if (i >= count) {
            placed.wait(false, std::memory_order_acquire);
            if (failure)
                return;
            // Its own parts first; then those of the thread this index
            // stands for, should that thread not come to copy them.
            copyPartsOf(worker);
            copyPartsOf(static_cast<unsigned>(i - count));
            return;
        }
        try {
            readPart(source, start, i, worker, key, fold);
        } catch (...) {
            // Out of memory on whichever thread: the caller throws it.
            const std::lock_guard lock(failureMutex);
            if (!failure)
                failure = std::current_exception();
        }
        if (decoded.fetch_add(1, std::memory_order_acq_rel) + 1 != count)
            return;
        if (!failure) {
            std::uint64_t end = 0;
            taken = settle(start, count, end, result.fileEnd);
            try {
                split::place(parts_.data(), taken, list);
                split::addLines(parts_.data(), taken, result.lines);
                result.bytes = end - start;
                result.stopped = taken < count && !result.fileEnd;
                if (result.fileEnd)
                    result.tail = &slots_[taken - 1].tail;
            } catch (...) {
                failure = std::current_exception();
            }
        }
        placed.store(true, std::memory_order_release);
        placed.notify_all();
    };
    if (count > 1) {
        crew_.run(count + workers, job);
    } else {
        job(0, 0);
        job(1, 0);
    }
    if (failure)
        std::rethrow_exception(failure);
    return result;
}

Outcome FileReader::read(const Source &source, FieldDecoder &decoder, int key, ListText &list,
                         std::uint64_t sizeHint, const Told &told)
{
    // The first round small, to start soon and learn the rate of characters
    // to bytes; then larger ones, so that the threads meet less often.
    const std::size_t threads = pool::size();
    const std::size_t firstRound =
        sizeHint == 0 ? threads
                      : static_cast<std::size_t>(std::clamp<std::uint64_t>(
                            (sizeHint + shape_.partSize) / shape_.partSize, 1, threads));
    const std::size_t fullRound = std::max<std::size_t>(1, shape_.partsPerThread * threads);
    const bool inParts = key >= 0 && key <= 0xFF; // the kernels take a key of one byte
    std::size_t count = firstRound;
    Outcome outcome;
    bool atLineStart = true;
    for (;;) {
        if (inParts && atLineStart) {
            const RoundEnd end =
                round(source, outcome.bytes, count, static_cast<unsigned>(key), list);
            if (end.bytes != 0)
                decoder.decodedElsewhere(end.bytes, end.lines.lineEnds, end.lines.anyField);
            outcome.bytes += end.bytes;
            if (end.fileEnd) {
                if (!end.tail->empty() && !decoder.decode(*end.tail, list))
                    return outcome;
                outcome.bytes += end.tail->size();
                told(outcome.bytes);
                return outcome;
            }
            if (end.bytes != 0)
                told(outcome.bytes);
            if (!end.stopped) {
                count = std::min(2 * count, fullRound);
                continue;
            }
            count = firstRound;
        }
        // In order, through the decoder, which reports what it meets; back
        // to the parts after the last line feed of the piece.
        if (!piece_)
            piece_ = makeBuffer(shape_.piece);
        const FileRead read =
            source.read(source.context, piece_.get(), shape_.piece, outcome.bytes);
        if (read.error) {
            outcome.error = read.error;
            return outcome;
        }
        const bool fileEnds = read.size < shape_.piece;
        std::size_t size = read.size;
        atLineStart = false;
        if (!fileEnds) {
            const auto *const bytes = reinterpret_cast<const unsigned char *>(piece_.get());
            if (const unsigned char *lineFeed = lastLineFeed(bytes, bytes + size)) {
                size = static_cast<std::size_t>(lineFeed + 1 - bytes);
                atLineStart = true;
            }
        }
        if (!decoder.decode({piece_.get(), size}, list))
            return outcome;
        outcome.bytes += size;
        told(outcome.bytes);
        if (fileEnds)
            return outcome;
    }
}

} // namespace rv::rounds
