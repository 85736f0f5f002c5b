#include "ratingview/base/decoder.h"

#include "ratingview/platform/cp1251.h"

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
    const std::size_t old = text.size();
    text.resize(old + maxCharsFor(bytes.size()));
    const std::size_t written = decodeBytes(bytes.data(), bytes.size(), text.data() + old);
    text.resize(old + written);
    offset_ += bytes.size();
    return !fault_;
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

// One pass over the piece. The common field, one to three digits and a
// separator, is decoded without leaving the loop's registers; the state
// machine below handles everything else, including fields split between pieces.
std::size_t FieldDecoder::decodeBytes(const char *bytes, std::size_t size, char16_t *out)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes);
    char16_t *const outStart = out;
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
                    lineStart_ = offset_ + i + 1;
                }
                ++i;
                continue;
            }
            if (byte == ',') {
                if (phase_ != Phase::AfterField) {
                    // An empty field: this comma follows no field.
                    faultAtComma(line_, offset_ + i - lineStart_ + 1);
                    return static_cast<std::size_t>(out - outStart);
                }
                commaLine_ = line_;
                commaColumn_ = offset_ + i - lineStart_ + 1;
                phase_ = Phase::AfterComma;
                ++i;
                continue;
            }
            if (isDigit(byte) && size - i >= 4) {
                // Fast path: up to three digits, then a separator, all in this piece.
                unsigned value = byte - '0';
                std::size_t end = i + 1;
                while (end < i + 4 && isDigit(p[end]))
                    value = value * 10 + (p[end++] - '0');
                if (end < size && isSeparator(p[end])) {
                    const unsigned code = value ^ static_cast<unsigned>(key_);
                    if (code <= 0xFF) {
                        *out++ = fromCp1251(static_cast<unsigned char>(code));
                        phase_ = Phase::AfterField;
                        i = end;
                        continue;
                    }
                }
            }
            beginField(byte, offset_ + i);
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
