#include "ratingview/base/decoder.h"

#include "block_masks.h"

#include "ratingview/platform/cp1251.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace rv {

namespace {

// The text kept of a bad field: enough to recognise it in the file, bounded so
// that a gigabyte-long field costs no memory.
constexpr std::size_t foundLimit = 24;

// Largest magnitude a 32-bit signed field may have (that of INT32_MIN).
constexpr std::uint64_t magnitudeLimit = 2147483648u;

constexpr bool isDigit(unsigned char byte) noexcept
{
    return static_cast<unsigned>(byte - '0') < 10u;
}

constexpr bool isBlank(unsigned char byte) noexcept
{
    return byte == ' ' || byte == '\n' || byte == '\r' || byte == '\t';
}

constexpr bool isSeparator(unsigned char byte) noexcept
{
    return byte == ',' || isBlank(byte);
}

// A piece of n bytes completes at most one field begun before it and holds at
// most one field per two bytes (a digit and a separator) after that.
constexpr std::size_t maxCharsFor(std::size_t bytes) noexcept
{
    return bytes / 2 + 1;
}

// A piece is split between threads only when each gets at least this much;
// below it, starting a thread costs more than it saves.
constexpr std::size_t minPartSize = std::size_t{256} << 10;

// What a separator byte does: ends the field before it, and for the
// bookkeeping, whether it ends a line or is the one comma allowed between two
// fields. 0 for every other byte (a field starts there).
enum SeparatorKind : unsigned char { notSeparator, blank, lineFeed, comma };

constexpr std::array<unsigned char, 256> makeSeparatorKinds()
{
    std::array<unsigned char, 256> kinds{};
    kinds[' '] = kinds['\t'] = kinds['\r'] = blank;
    kinds['\n'] = lineFeed;
    kinds[','] = comma;
    return kinds;
}

constexpr std::array<unsigned char, 256> separatorKinds = makeSeparatorKinds();

// The run of common fields a fast scan went through.
struct Run
{
    std::size_t fields = 0;
    std::size_t lineFeeds = 0;
    const unsigned char *lastLineFeed = nullptr;
    bool afterComma = false; // the separators after the last field held a comma
};

// Loads bytes so that the first one is the lowest, whatever the host's order.
template <typename Word>
inline Word loadLittle(const unsigned char *p) noexcept
{
    Word word = 0;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&word, p, sizeof word);
    } else {
        for (std::size_t i = sizeof word; i-- > 0;)
            word = static_cast<Word>(word << 8 | p[i]);
    }
    return word;
}

inline std::uint64_t loadLittle64(const unsigned char *p) noexcept
{
    return loadLittle<std::uint64_t>(p);
}

inline std::uint32_t loadLittle32(const unsigned char *p) noexcept
{
    return loadLittle<std::uint32_t>(p);
}

constexpr std::uint64_t low7Bits = 0x7F7F7F7F7F7F7F7Fu;
constexpr std::uint64_t topBits = 0x8080808080808080u;

// The top bit of each byte of x that is not an ASCII digit. Masking the top
// bit first keeps the additions from carrying into the next byte.
constexpr std::uint64_t nonDigitBytes(std::uint64_t x) noexcept
{
    const std::uint64_t values = x ^ 0x3030303030303030u; // digits become 0-9
    return (((values & low7Bits) + 0x7676767676767676u) | values) & topBits;
}

// The value of a field of one to three digits at p, with no branch on the
// count: the digits right-aligned in four bytes, first digit highest, then
// pairs and the pairs combined by two multiplications.
inline unsigned shortNumber(const unsigned char *p, unsigned digits) noexcept
{
    std::uint32_t x = (loadLittle32(p) ^ 0x30303030u) << (8 * (4 - digits));
    x = (x * 10 + (x >> 8)) & 0x00FF00FFu;
    return (x * 100 + (x >> 16)) & 0xFFFFu;
}

// Decodes the 64 bytes from p if they hold nothing but blanks and whole
// numbers of one to three digits: the usual base, one field a line. p is a
// field's first byte or follows a separator. A number that may run on past
// the 64 bytes is left for the next block; *next says where that starts.
// Returns false and leaves everything as it was for any other content.
//
// This is what almost every byte of a base goes through, so it classifies
// the block into bit masks, one bit a byte, many bytes at a time (see
// block_masks.h), and takes the fields from the masks: nothing depends on the
// field before, so the fields of a block are decoded side by side, and no
// branch depends on the number of digits, which varies from field to field
// and would be mispredicted often.
bool decodeBlock(const unsigned char *p, char16_t *&out, unsigned key, Run &run,
                 const unsigned char *&next) noexcept
{
    const BlockMasks masks = classifyBlock(p);
    const std::uint64_t digits = masks.digits;
    const std::uint64_t blanks = masks.blanks;
    std::uint64_t lineFeeds = masks.lineFeeds;
    if ((digits | blanks) != ~std::uint64_t{0})
        return false; // a comma, a sign or a bad byte
    if ((digits & (digits << 1) & (digits << 2) & (digits << 3)) != 0)
        return false; // four digits in a row
    std::uint64_t starts = digits & ~(digits << 1);
    std::uint64_t done = ~std::uint64_t{0};
    if (digits >> 63) {
        const unsigned last = 63 - static_cast<unsigned>(std::countl_zero(starts));
        if (last == 0)
            return false;
        done = (std::uint64_t{1} << last) - 1;
        starts &= done;
        next = p + last;
    } else {
        next = p + 64;
    }
    char16_t *o = out;
    unsigned codes = 0;
    while (starts != 0) {
        const auto start = static_cast<unsigned>(std::countr_zero(starts));
        starts &= starts - 1;
        const auto count = static_cast<unsigned>(std::countr_zero(~digits >> start));
        const unsigned code = shortNumber(p + start, count) ^ key;
        codes |= code;
        *o++ = fromCp1251(static_cast<unsigned char>(code));
    }
    if (codes > 0xFF)
        return false; // a code out of range: the caller reports it
    run.fields += static_cast<std::size_t>(o - out);
    out = o;
    lineFeeds &= done;
    run.lineFeeds += static_cast<std::size_t>(std::popcount(lineFeeds));
    if (lineFeeds != 0)
        run.lastLineFeed = p + 63 - std::countl_zero(lineFeeds);
    run.afterComma = false;
    return true;
}

// Decodes common fields one at a time from p, a field's first byte, while p
// lies before `limit`: one to three digits, then one to twelve separator
// bytes with at most one comma among them. Stops at the first byte of a field
// it leaves to the caller, and keeps 16 bytes away from `end` so that every
// load stays inside the piece.
const unsigned char *decodeFieldByField(const unsigned char *p, const unsigned char *limit,
                                        const unsigned char *end, char16_t *&out, unsigned key,
                                        Run &run) noexcept
{
    while (p < limit && end - p >= 16) {
        const std::uint64_t nonDigits = nonDigitBytes(loadLittle64(p));
        if (nonDigits == 0)
            break; // eight digits or more
        const unsigned digits = static_cast<unsigned>(std::countr_zero(nonDigits)) / 8;
        if (digits - 1 >= 3)
            break; // no digit (a sign, a bad byte) or a long number
        const unsigned code = shortNumber(p, digits) ^ key;
        if (code > 0xFF)
            break;

        const unsigned char *q = p + digits;
        const unsigned char *const blankLimit = q + 12;
        std::size_t lineFeeds = 0;
        const unsigned char *lastLineFeed = run.lastLineFeed;
        unsigned commas = 0;
        for (;;) {
            const unsigned kind = separatorKinds[*q];
            if (kind == notSeparator)
                break;
            if (kind == lineFeed) {
                ++lineFeeds;
                lastLineFeed = q;
            }
            commas += kind == comma;
            if (++q == blankLimit)
                return p; // a long run of blanks: the caller takes it
        }
        if (q == p + digits || commas > 1)
            break; // a bad byte right after the digits, or an empty field
        *out++ = fromCp1251(static_cast<unsigned char>(code));
        ++run.fields;
        run.lineFeeds += lineFeeds;
        run.lastLineFeed = lastLineFeed;
        run.afterComma = commas != 0;
        p = q;
    }
    return p;
}

// Decodes the run of common fields from p, a field's first byte, a block at
// a time where it can and field by field where it cannot, and returns where it
// stopped: at the first byte of a field it leaves to the caller, or among the
// blanks after a field. Keeps 72 bytes away from `end`, so that no load leaves
// the piece.
const unsigned char *decodeCommonFields(const unsigned char *p, const unsigned char *end,
                                        char16_t *&out, unsigned key, Run &run) noexcept
{
    while (end - p >= 72) {
        const unsigned char *next;
        if (decodeBlock(p, out, key, run, next)) {
            p = next;
            continue;
        }
        const unsigned char *const q = decodeFieldByField(p, p + 64, end, out, key, run);
        if (q == p)
            break;
        p = q;
    }
    return decodeFieldByField(p, end, end, out, key, run);
}

// One part of a piece split between threads, decoded on its own.
struct Part
{
    const unsigned char *begin;
    const unsigned char *end; // just after a line feed
    char16_t *out;            // room for `fields` characters
    std::size_t fields = 0;   // as countFields() counts them
    std::size_t written = 0;
    std::size_t lineFeeds = 0;
    bool ok = false;
};

// Decodes a part that starts and ends just after a line feed, if it holds
// nothing but well-formed fields of the common kind: unsigned numbers of up
// to ten digits whose code is valid, separated as the file format says. Leaves
// `ok` false on anything else, and the whole piece is then decoded again in
// order by the state machine, which knows what came before and reports the
// fault where it lies. A comma before the part's first field or after its last
// is such a case, since whether it is valid depends on the parts around it.
void decodePart(Part &part, unsigned key) noexcept
{
    const unsigned char *p = part.begin;
    const unsigned char *const end = part.end;
    char16_t *out = part.out;
    std::size_t lineFeeds = 0;
    bool sawField = false;
    bool pendingComma = false;
    for (;;) {
        while (p != end) {
            const unsigned kind = separatorKinds[*p];
            if (kind == notSeparator)
                break;
            if (kind == lineFeed)
                ++lineFeeds;
            if (kind == comma) {
                if (!sawField || pendingComma)
                    return;
                pendingComma = true;
            }
            ++p;
        }
        if (p == end)
            break;
        Run run;
        const unsigned char *const stop = decodeCommonFields(p, end, out, key, run);
        // (decodeCommonFields writes one character per field, and every field
        // here was counted, so it stays within the part's room.)
        if (stop != p) {
            p = stop;
            lineFeeds += run.lineFeeds;
            sawField = true;
            pendingComma = run.afterComma;
            continue;
        }
        // The field at p, the plain way. The part ends with a line feed, so
        // the digits end inside it.
        std::uint64_t value = 0;
        const unsigned char *const first = p;
        while (isDigit(*p) && p - first < 10)
            value = value * 10 + (*p++ - '0');
        if (p == first || separatorKinds[*p] == notSeparator || value > 0xFF)
            return;
        *out++ = fromCp1251(static_cast<unsigned char>(value ^ key));
        sawField = true;
        pendingComma = false;
    }
    if (pendingComma)
        return;
    part.written = static_cast<std::size_t>(out - part.out);
    part.lineFeeds = lineFeeds;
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

// Threads shared by every decoder, started on first use and kept for the
// life of the process: starting threads for every piece would cost more
// than decoding a small one. One piece at a time is split between them;
// the calling thread works on it too. The hand-over is by atomics, whose
// waits spin briefly before they sleep: a piece is decoded in a few
// milliseconds, and waking threads through a lock costs about as much.
class WorkerPool
{
public:
    static WorkerPool &instance()
    {
        static WorkerPool pool;
        return pool;
    }

    // The threads a job runs on, the calling one included.
    unsigned size() const noexcept { return static_cast<unsigned>(workers_.size()) + 1; }

    // Runs job(i) for every i below count, and returns when all are done.
    template <typename Job>
    void run(std::size_t count, const Job &job)
    {
        const std::lock_guard one(runLock_); // one piece at a time
        job_ = [](const void *context, std::size_t i) { (*static_cast<const Job *>(context))(i); };
        context_ = &job;
        count_ = count;
        next_.store(0, std::memory_order_relaxed);
        busy_.store(workers_.size(), std::memory_order_relaxed);
        generation_.fetch_add(1, std::memory_order_release);
        generation_.notify_all();
        work();
        for (std::size_t busy = busy_.load(std::memory_order_acquire); busy != 0;
             busy = busy_.load(std::memory_order_acquire))
            busy_.wait(busy, std::memory_order_acquire);
    }

private:
    WorkerPool()
    {
        const unsigned wanted = std::max(1u, std::thread::hardware_concurrency()) - 1;
        try {
            for (unsigned i = 0; i < wanted; ++i)
                workers_.emplace_back([this] { serve(); });
        } catch (const std::system_error &) {
            // Fewer threads to be had: the pool makes do with those it got.
        }
    }

    ~WorkerPool()
    {
        stopping_.store(true, std::memory_order_release);
        generation_.fetch_add(1, std::memory_order_release);
        generation_.notify_all();
        for (std::thread &worker : workers_)
            worker.join();
    }

    // Takes the job's next index until none is left.
    void work()
    {
        for (std::size_t i = next_.fetch_add(1, std::memory_order_relaxed); i < count_;
             i = next_.fetch_add(1, std::memory_order_relaxed))
            job_(context_, i);
    }

    void serve()
    {
        std::uint64_t seen = 0;
        for (;;) {
            // The next piece usually follows within milliseconds: keep
            // looking for a while before sleeping, since a sleeping thread
            // can take longer to wake than the piece takes to decode.
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(3);
            while (generation_.load(std::memory_order_acquire) == seen &&
                   std::chrono::steady_clock::now() < until)
                std::this_thread::yield();
            generation_.wait(seen, std::memory_order_acquire);
            seen = generation_.load(std::memory_order_acquire);
            if (stopping_.load(std::memory_order_acquire))
                return;
            work();
            if (busy_.fetch_sub(1, std::memory_order_acq_rel) == 1)
                busy_.notify_one();
        }
    }

    std::mutex runLock_;
    void (*job_)(const void *, std::size_t) = nullptr;
    const void *context_ = nullptr;
    std::size_t count_ = 0;
    std::atomic<std::size_t> next_ = 0;
    std::atomic<std::size_t> busy_ = 0;
    std::atomic<std::uint64_t> generation_ = 0;
    std::atomic<bool> stopping_ = false;
    std::vector<std::thread> workers_;
};

// The threads a piece may be split between.
unsigned threadCount() noexcept
{
    return WorkerPool::instance().size();
}

} // namespace

std::string printableBytes(std::string_view bytes)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string text;
    for (unsigned char byte : bytes) {
        if (byte > 0x20 && byte < 0x7F && byte != '\\') {
            text += static_cast<char>(byte);
        } else {
            text.push_back('\\');
            text.push_back('x');
            text.push_back(hex[byte >> 4]);
            text.push_back(hex[byte & 0xF]);
        }
    }
    return text;
}

bool FieldDecoder::decode(std::string_view bytes, std::u16string &text)
{
    if (fault_)
        return false;
    const auto *data = reinterpret_cast<const unsigned char *>(bytes.data());
    if (method_ == DecodeMethod::Fast && key_ >= 0 && key_ <= 0xFF &&
        bytes.size() >= 2 * minPartSize && threadCount() > 1)
        decodeSplit(data, bytes.size(), text);
    else
        decodeInOrder(data, bytes.size(), offset_, text);
    offset_ += bytes.size();
    return !fault_;
}

std::size_t FieldDecoder::roomFor(std::uint64_t fileBytes) noexcept
{
    // decode() takes room for the piece's most characters and gives back
    // what it does not fill.
    const std::uint64_t room = fileBytes / 2 + 2;
    return static_cast<std::size_t>(std::min<std::uint64_t>(room, SIZE_MAX / 4));
}

bool FieldDecoder::finish(std::u16string &text)
{
    if (fault_)
        return false;
    switch (phase_) {
    case Phase::Start:
    case Phase::AfterField:
        break;
    case Phase::AfterComma:
        // The comma at the end of the file stands before no field.
        faultAtComma(commaLine_, commaColumn_);
        break;
    case Phase::InField: {
        char16_t last;
        if (endField(&last))
            text += last;
        break;
    }
    case Phase::InFault:
        faultAtField(fieldCode_);
        break;
    }
    phase_ = Phase::AfterField;
    return !fault_;
}

void FieldDecoder::beginField(unsigned char byte, std::uint64_t offset)
{
    fieldLine_ = line_;
    fieldColumn_ = offset - lineStart_ + 1;
    found_.clear();
    foundTruncated_ = false;
    magnitude_ = 0;
    negative_ = false;
    hasDigits_ = false;
    addFound(byte);
    if (isDigit(byte)) {
        magnitude_ = byte - '0';
        hasDigits_ = true;
        phase_ = Phase::InField;
    } else if (byte == '-' || byte == '+') {
        negative_ = byte == '-';
        phase_ = Phase::InField;
    } else {
        fieldCode_ = std::errc::invalid_argument;
        phase_ = Phase::InFault;
    }
}

void FieldDecoder::addFound(unsigned char byte)
{
    if (found_.size() < foundLimit)
        found_ += static_cast<char>(byte);
    else
        foundTruncated_ = true;
}

void FieldDecoder::setFault(std::errc code, std::uint64_t line, std::uint64_t column)
{
    std::string found = printableBytes(found_);
    if (foundTruncated_)
        found.append(3, '.');
    fault_ = DataFault{code, DataPosition{line, column, std::move(found)}};
}

void FieldDecoder::faultAtComma(std::uint64_t line, std::uint64_t column)
{
    found_.assign(1, ',');
    foundTruncated_ = false;
    setFault(std::errc::invalid_argument, line, column);
}

// Completes the field under way; on success writes its character to *out.
bool FieldDecoder::endField(char16_t *out)
{
    if (!hasDigits_) {
        faultAtField(std::errc::invalid_argument); // a sign alone
        return false;
    }
    if (!negative_ && magnitude_ == magnitudeLimit) {
        faultAtField(std::errc::result_out_of_range);
        return false;
    }
    const std::int64_t value =
        negative_ ? -static_cast<std::int64_t>(magnitude_) : static_cast<std::int64_t>(magnitude_);
    const std::int64_t code = value ^ key_;
    if (code < 0 || code > 0xFF) {
        faultAtField(std::errc::invalid_argument);
        return false;
    }
    *out = fromCp1251(static_cast<unsigned char>(code));
    return true;
}

// Appends the characters of the bytes at `offset` in the file to `text`,
// through decodeBytes() in order.
void FieldDecoder::decodeInOrder(const unsigned char *bytes, std::size_t size, std::uint64_t offset,
                                 std::u16string &text)
{
    const std::size_t old = text.size();
    text.resize(old + maxCharsFor(size));
    text.resize(old + decodeBytes(bytes, size, offset, text.data() + old));
}

// Splits the piece at line feeds between threads. The bytes up to the first
// line feed and after the last go through the state machine, which carries
// fields split between pieces; the parts in between start between two fields.
// The parts' fields are counted first, the text grown by exactly that many
// characters, and each part decoded straight into its place. Should any part
// hold something other than common fields, the parts are decoded again in
// order, so faults and their places come out as the state machine gives them.
void FieldDecoder::decodeSplit(const unsigned char *bytes, std::size_t size, std::u16string &text)
{
    const auto *const end = bytes + size;
    const auto *firstLineFeed = static_cast<const unsigned char *>(std::memchr(bytes, '\n', size));
    const unsigned char *lastLineFeed = end - 1;
    while (lastLineFeed > bytes && *lastLineFeed != '\n')
        --lastLineFeed;
    if (!firstLineFeed || lastLineFeed <= firstLineFeed) {
        decodeInOrder(bytes, size, offset_, text);
        return;
    }
    const unsigned char *const middle = firstLineFeed + 1;
    const unsigned char *const tail = lastLineFeed + 1;
    const auto offsetOf = [&](const unsigned char *at) {
        return offset_ + static_cast<std::uint64_t>(at - bytes);
    };
    decodeInOrder(bytes, static_cast<std::size_t>(middle - bytes), offset_, text);
    if (fault_)
        return;

    const std::size_t middleSize = static_cast<std::size_t>(tail - middle);
    const std::size_t count = std::clamp<std::size_t>(middleSize / minPartSize, 1, threadCount());
    std::vector<Part> parts;
    parts.reserve(count);
    for (const unsigned char *begin = middle; begin < tail;) {
        const unsigned char *partEnd = tail;
        if (parts.size() + 1 < count) {
            const auto *at = std::max(begin, middle + middleSize * (parts.size() + 1) / count);
            partEnd = static_cast<const unsigned char *>(
                std::memchr(at, '\n', static_cast<std::size_t>(tail - at)));
            partEnd = partEnd ? partEnd + 1 : tail;
        }
        parts.push_back(Part{begin, partEnd, nullptr});
        begin = partEnd;
    }
    WorkerPool &pool = WorkerPool::instance();
    pool.run(parts.size(),
             [&](std::size_t i) { parts[i].fields = countFields(parts[i].begin, parts[i].end); });
    const std::size_t old = text.size();
    std::size_t fields = 0;
    for (const Part &part : parts)
        fields += part.fields;
    text.resize(old + fields);
    char16_t *room = text.data() + old;
    for (Part &part : parts) {
        part.out = room;
        room += part.fields;
    }
    const auto key = static_cast<unsigned>(key_);
    pool.run(parts.size(), [&](std::size_t i) { decodePart(parts[i], key); });

    const bool allOk = std::all_of(parts.begin(), parts.end(), [](const Part &part) {
        return part.ok && part.written == part.fields;
    });
    if (allOk) {
        for (const Part &part : parts) {
            line_ += part.lineFeeds;
            if (part.written != 0)
                phase_ = Phase::AfterField;
        }
        lineStart_ = offsetOf(tail);
    } else {
        text.resize(old);
        decodeInOrder(middle, middleSize, offsetOf(middle), text);
        if (fault_)
            return;
    }
    decodeInOrder(tail, static_cast<std::size_t>(end - tail), offsetOf(tail), text);
}

// One pass over the piece, whose first byte lies at `offset` in the file.
// With the fast method, runs of common fields go through decodeCommonFields();
// the state machine handles everything else, including fields split between
// pieces.
std::size_t FieldDecoder::decodeBytes(const unsigned char *p, std::size_t size,
                                      std::uint64_t offset, char16_t *out)
{
    char16_t *const outStart = out;
    const bool fast = method_ == DecodeMethod::Fast && key_ >= 0 && key_ <= 0xFF;
    std::size_t i = 0;
    while (i < size) {
        const unsigned char byte = p[i];
        switch (phase_) {
        case Phase::Start:
        case Phase::AfterField:
        case Phase::AfterComma:
            if (isBlank(byte)) {
                if (byte == '\n') {
                    ++line_;
                    lineStart_ = offset + i + 1;
                }
                ++i;
                continue;
            }
            if (byte == ',') {
                if (phase_ != Phase::AfterField) {
                    // An empty field: this comma follows no field.
                    faultAtComma(line_, offset + i - lineStart_ + 1);
                    return static_cast<std::size_t>(out - outStart);
                }
                commaLine_ = line_;
                commaColumn_ = offset + i - lineStart_ + 1;
                phase_ = Phase::AfterComma;
                ++i;
                continue;
            }
            if (fast && size - i >= 16) {
                Run run;
                const unsigned char *const stop =
                    decodeCommonFields(p + i, p + size, out, static_cast<unsigned>(key_), run);
                if (stop != p + i) {
                    // The run stopped after a field and blanks, or after its
                    // separators at the first byte of the next field.
                    phase_ = run.afterComma ? Phase::AfterComma : Phase::AfterField;
                    line_ += run.lineFeeds;
                    if (run.lastLineFeed)
                        lineStart_ = offset + static_cast<std::uint64_t>(run.lastLineFeed - p) + 1;
                    i = static_cast<std::size_t>(stop - p);
                    continue;
                }
            }
            beginField(byte, offset + i);
            ++i;
            continue;
        case Phase::InField:
            if (isDigit(byte)) {
                addFound(byte);
                magnitude_ = magnitude_ * 10 + (byte - '0');
                hasDigits_ = true;
                // Out of range as soon as the digits say so, whatever follows.
                if (magnitude_ > magnitudeLimit - (negative_ ? 0 : 1)) {
                    fieldCode_ = std::errc::result_out_of_range;
                    phase_ = Phase::InFault;
                }
                ++i;
                continue;
            }
            if (isSeparator(byte)) {
                if (!endField(out))
                    return static_cast<std::size_t>(out - outStart);
                ++out;
                phase_ = Phase::AfterField;
                continue; // the separator is handled between fields
            }
            addFound(byte);
            fieldCode_ = std::errc::invalid_argument;
            phase_ = Phase::InFault;
            ++i;
            continue;
        case Phase::InFault:
            if (isSeparator(byte) || foundTruncated_) {
                faultAtField(fieldCode_);
                return static_cast<std::size_t>(out - outStart);
            }
            addFound(byte);
            ++i;
            continue;
        }
    }
    return static_cast<std::size_t>(out - outStart);
}

} // namespace rv
