#include "ratingview/base/decoder.h"

#include "common_fields.h"
#include "pool.h"
#include "split.h"

#include "ratingview/platform/cp1251.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <system_error>

namespace rv {

namespace {

// The text kept of a bad field: enough to recognise it in the file, bounded so
// that a gigabyte-long field costs no memory.
constexpr std::size_t fieldBytesShown = 24;

// Largest magnitude a 32-bit signed field may have (that of INT32_MIN).
constexpr std::uint64_t magnitudeLimit = 2147483648u;

using fields::isDigit;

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

// Appends `count` codes to `list`, folding its line breaks as it asks: from
// `codes`, or, when that is null, those already written just past its end.
// Allocates the list's growth.
void appendCodes(ListText &list, const unsigned char *codes, std::size_t count)
{
    const std::size_t old = list.codes.size();
    unsigned char *const at = list.codes.extend(count);
    if (codes)
        std::memcpy(at, codes, count);
    if (list.foldLineBreaks) {
        const std::size_t kept = foldLineBreaks(at, count, list.afterCarriageReturn, list.breaks,
                                                static_cast<std::uint32_t>(old));
        list.codes.truncate(old + kept);
    }
}

} // namespace

std::string printableBytes(std::string_view bytes)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string text;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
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

FieldDecoder::FieldDecoder(int key, DecodeMethod method, pool::Crew *crew) noexcept
    : key_(key), method_(method), crew_(crew)
{}

FieldDecoder::~FieldDecoder() = default;

bool FieldDecoder::decode(std::string_view bytes, ListText &list)
{
    if (fault_)
        return false;
    const auto *data = reinterpret_cast<const unsigned char *>(bytes.data());
    if (method_ == DecodeMethod::Fast && key_ >= 0 && key_ <= 0xFF &&
        split::worthSplitting(bytes.size()))
        decodeSplit(data, bytes.size(), list);
    else
        decodeInOrder(data, bytes.size(), offset_, list);
    offset_ += bytes.size();
    return !fault_;
}

namespace {

// Appends the characters of the codes in `list` to `text`.
void appendCharacters(const ListText &list, std::u16string &text)
{
    const unsigned char *const codes = list.codes.data();
    const std::size_t old = text.size();
    text.resize(old + list.codes.size());
    for (std::size_t i = 0; i < list.codes.size(); ++i)
        text[old + i] = fromCp1251(codes[i]);
}

} // namespace

bool FieldDecoder::decode(std::string_view bytes, std::u16string &text)
{
    ListText codes;
    codes.foldLineBreaks = false;
    const bool decoded = decode(bytes, codes);
    appendCharacters(codes, text);
    return decoded;
}

bool FieldDecoder::finish(std::u16string &text)
{
    ListText codes;
    codes.foldLineBreaks = false;
    const bool finished = finish(codes);
    appendCharacters(codes, text);
    return finished;
}

std::size_t FieldDecoder::roomFor(std::uint64_t fileBytes) noexcept
{
    // decode() takes room for the piece's most characters and gives back
    // what it does not fill.
    const std::uint64_t room = fileBytes / 2 + 2;
    return static_cast<std::size_t>(std::min<std::uint64_t>(room, SIZE_MAX / 4));
}

bool FieldDecoder::finish(ListText &list)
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
        unsigned char last;
        if (endField(&last))
            appendCodes(list, &last, 1);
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
    fieldBytes_.clear();
    fieldBytesCut_ = false;
    magnitude_ = 0;
    negative_ = false;
    hasDigits_ = false;
    keepFieldByte(byte);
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

void FieldDecoder::keepFieldByte(unsigned char byte)
{
    if (fieldBytes_.size() < fieldBytesShown)
        fieldBytes_ += static_cast<char>(byte);
    else
        fieldBytesCut_ = true;
}

void FieldDecoder::setFault(std::errc code, std::uint64_t line, std::uint64_t column)
{
    std::string found = printableBytes(fieldBytes_);
    if (fieldBytesCut_)
        found.append(3, '.');
    fault_ = DataFault{code, DataPosition{line, column, std::move(found)}};
}

void FieldDecoder::faultAtComma(std::uint64_t line, std::uint64_t column)
{
    fieldBytes_.assign(1, ',');
    fieldBytesCut_ = false;
    setFault(std::errc::invalid_argument, line, column);
}

// Completes the field under way; on success writes its code to *out.
bool FieldDecoder::endField(unsigned char *out)
{
    if (!hasDigits_) {
        faultAtField(std::errc::invalid_argument); // a sign alone
        return false;
    }
    if (!negative_ && magnitude_ == magnitudeLimit) { // 2^31 fits only with a minus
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
    *out = static_cast<unsigned char>(code);
    return true;
}

// Appends the codes of the bytes at `offset` in the file to `list`, through
// decodeBytes() in order.
void FieldDecoder::decodeInOrder(const unsigned char *bytes, std::size_t size, std::uint64_t offset,
                                 ListText &list)
{
    const std::size_t old = list.codes.size();
    unsigned char *const out = list.codes.extend(maxCharsFor(size));
    const std::size_t written = decodeBytes(bytes, size, offset, out);
    list.codes.truncate(old);
    appendCodes(list, nullptr, written);
}

// Splits the piece at line feeds between threads. The bytes up to the first
// line feed and after the last go through the state machine, which carries
// fields split between pieces; the whole lines in between start between two
// fields and go to split::decodeLines(). Should they hold something other
// than common fields, they are decoded again in order, so faults and their
// places come out as the state machine gives them.
void FieldDecoder::decodeSplit(const unsigned char *bytes, std::size_t size, ListText &list)
{
    const auto *const end = bytes + size;
    const auto *firstLineFeed = static_cast<const unsigned char *>(std::memchr(bytes, '\n', size));
    const unsigned char *lastLineFeed = end - 1;
    while (lastLineFeed > bytes && *lastLineFeed != '\n')
        --lastLineFeed;
    if (!firstLineFeed || lastLineFeed <= firstLineFeed) {
        decodeInOrder(bytes, size, offset_, list);
        return;
    }
    const unsigned char *const middle = firstLineFeed + 1;
    const unsigned char *const tail = lastLineFeed + 1;
    const auto offsetOf = [&](const unsigned char *at) {
        return offset_ + static_cast<std::uint64_t>(at - bytes);
    };
    decodeInOrder(bytes, static_cast<std::size_t>(middle - bytes), offset_, list);
    if (fault_)
        return;

    split::Lines lines;
    if (!crew_) {
        ownCrew_ = std::make_unique<pool::Crew>();
        crew_ = ownCrew_.get();
    }
    if (!scratch_)
        scratch_ = std::make_unique<split::Scratch>();
    if (split::decodeLines(middle, tail, static_cast<unsigned>(key_), list, lines, *crew_,
                           *scratch_)) {
        afterLines(lines.lineEnds, lines.anyField, offsetOf(tail));
    } else {
        decodeInOrder(middle, static_cast<std::size_t>(tail - middle), offsetOf(middle), list);
        if (fault_)
            return;
    }
    decodeInOrder(tail, static_cast<std::size_t>(end - tail), offsetOf(tail), list);
}

// The state machine goes on after the lines as if it had read them: blank
// lines leave its phase as it was, and lines with a field end after a
// field, since they end with no comma.
void FieldDecoder::afterLines(std::uint64_t lineEnds, bool anyField, std::uint64_t end) noexcept
{
    line_ += lineEnds;
    if (anyField)
        phase_ = Phase::AfterField;
    lineStart_ = end;
    afterCarriageReturn_ = false; // the lines end with a LF
}

void FieldDecoder::decodedElsewhere(std::uint64_t bytes, std::uint64_t lineEnds,
                                    bool anyField) noexcept
{
    offset_ += bytes;
    afterLines(lineEnds, anyField, offset_);
}

// One pass over the piece, whose first byte lies at `offset` in the file.
// With the fast method, runs of common fields go through the kernels;
// the state machine handles everything else, including fields split between
// pieces.
std::size_t FieldDecoder::decodeBytes(const unsigned char *p, std::size_t size,
                                      std::uint64_t offset, unsigned char *out)
{
    unsigned char *const outStart = out;
    // The kernels XOR with a key of one byte; with any other key every code
    // is out of range, which the state machine reports.
    const bool fast = method_ == DecodeMethod::Fast && key_ >= 0 && key_ <= 0xFF;
    std::size_t i = 0;
    while (i < size) {
        const unsigned char byte = p[i];
        switch (phase_) {
        case Phase::Start:
        case Phase::AfterField:
        case Phase::AfterComma:
            if (isBlank(byte)) {
                const unsigned kind = fields::separatorKinds[byte];
                if (fields::endsLine(kind, afterCarriageReturn_))
                    ++line_;
                if (kind == fields::lineFeed || kind == fields::carriageReturn)
                    lineStart_ = offset + i + 1;
                afterCarriageReturn_ = kind == fields::carriageReturn;
                ++i;
                continue;
            }
            afterCarriageReturn_ = false; // a comma or a field comes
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
            // The kernels keep 16 bytes from the end of what they may load.
            if (fast && size - i >= 16) {
                fields::Run run;
                const unsigned char *const stop = fields::decodeCommonFields(
                    p + i, p + size, out, static_cast<unsigned>(key_), run);
                if (stop != p + i) {
                    // The run stopped after a field and blanks, or after its
                    // separators at the first byte of the next field.
                    phase_ = run.afterComma ? Phase::AfterComma : Phase::AfterField;
                    line_ += run.lineEnds;
                    if (run.lastBreak)
                        lineStart_ = offset + static_cast<std::uint64_t>(run.lastBreak - p) + 1;
                    afterCarriageReturn_ = run.afterCarriageReturn;
                    i = static_cast<std::size_t>(stop - p);
                    continue;
                }
            }
            beginField(byte, offset + i);
            ++i;
            continue;
        case Phase::InField:
            if (isDigit(byte)) {
                keepFieldByte(byte);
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
            keepFieldByte(byte);
            fieldCode_ = std::errc::invalid_argument;
            phase_ = Phase::InFault;
            ++i;
            continue;
        case Phase::InFault:
            // Once the bytes shown are kept, the rest of a long bad field
            // changes nothing in the fault: it is reported without reading on.
            if (isSeparator(byte) || fieldBytesCut_) {
                faultAtField(fieldCode_);
                return static_cast<std::size_t>(out - outStart);
            }
            keepFieldByte(byte);
            ++i;
            continue;
        }
    }
    return static_cast<std::size_t>(out - outStart);
}

} // namespace rv
