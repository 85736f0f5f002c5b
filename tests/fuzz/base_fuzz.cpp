// libFuzzer target for the base file decoder. Every input is one base file.
// The decoder reads it whole, in pieces whose sizes come from the input
// itself, one byte at a time, whole by its own byte-by-byte method, and in
// rounds of parts on threads as the program reads a base file. Each
// reading must agree with the model reading below on the text, and on a
// fault's number, line, column and found text; any disagreement aborts, so
// libFuzzer keeps the input. The fast way is tried with each kernel the
// processor runs, and compared with the byte-by-byte way as well.
#include "common_fields.h"
#include "ratingview/base/decoder.h"
#include "ratingview/platform/cp1251.h"
#include "ratingview/platform/file.h"
#include "rounds.h"
#include "support/memoryfile.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace {

// What the base file says: its characters up to the first fault, and the fault.
struct Reading
{
    std::u16string text;
    std::optional<std::errc> code;
    std::uint64_t line = 0;
    std::uint64_t column = 0;
    std::string found;
};

bool isBlank(unsigned char byte)
{
    return byte == ' ' || byte == '\t' || byte == '\r' || byte == '\n';
}

bool isSeparator(unsigned char byte)
{
    return byte == ',' || isBlank(byte);
}

// The field as a person reads it in the error box: at most 24 bytes, then "...".
std::string shown(std::string_view field)
{
    std::string text;
    for (std::size_t i = 0; i < field.size() && i < 24; ++i) {
        const auto byte = static_cast<unsigned char>(field[i]);
        if (byte > 0x20 && byte < 0x7F && byte != '\\') {
            text += static_cast<char>(byte);
        } else {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            text += escaped;
        }
    }
    if (field.size() > 24)
        text += "...";
    return text;
}

// The code a field stands for, or its fault. Read left to right, the first
// byte after which the field can no longer be a 32-bit number decides which.
std::errc codeOf(std::string_view field, int key, unsigned char &code)
{
    std::size_t i = 0;
    bool negative = false;
    if (field[0] == '+' || field[0] == '-') {
        negative = field[0] == '-';
        i = 1;
    }
    if (i == field.size())
        return std::errc::invalid_argument;
    const std::int64_t limit = negative ? 2147483648 : 2147483647;
    std::int64_t magnitude = 0;
    for (; i < field.size(); ++i) {
        if (field[i] < '0' || field[i] > '9')
            return std::errc::invalid_argument;
        magnitude = magnitude * 10 + (field[i] - '0');
        if (magnitude > limit)
            return std::errc::result_out_of_range;
    }
    const std::int64_t value = (negative ? -magnitude : magnitude) ^ key;
    if (value < 0 || value > 255)
        return std::errc::invalid_argument;
    code = static_cast<unsigned char>(value);
    return {};
}

// Whether the byte at i ends a line, as the viewing box counts lines: CR LF,
// a lone CR and a lone LF each end one.
bool endsLine(std::string_view file, std::size_t i)
{
    return file[i] == '\r' || (file[i] == '\n' && (i == 0 || file[i - 1] != '\r'));
}

// The model reading of a base file, written from the format alone, the whole file at once.
Reading readByModel(std::string_view file, int key)
{
    Reading reading;
    std::uint64_t line = 1;
    std::size_t lineStart = 0;
    bool fieldDue = false; // after a comma
    std::uint64_t commaLine = 0;
    std::uint64_t commaColumn = 0;
    bool afterField = false;
    auto fail = [&](std::errc code, std::uint64_t atLine, std::size_t at, std::string_view field) {
        reading.code = code;
        reading.line = atLine;
        reading.column = at - lineStart + 1;
        reading.found = shown(field);
    };
    std::size_t i = 0;
    for (;;) {
        while (i < file.size() && isBlank(static_cast<unsigned char>(file[i]))) {
            if (endsLine(file, i))
                ++line;
            if (file[i] == '\r' || file[i] == '\n')
                lineStart = i + 1;
            ++i;
        }
        if (i == file.size()) {
            if (fieldDue) {
                // The comma at the end stands before no field.
                reading.code = std::errc::invalid_argument;
                reading.line = commaLine;
                reading.column = commaColumn;
                reading.found.assign(1, ','); // (not = ",", on which GCC 12 warns wrongly)
            }
            return reading;
        }
        if (file[i] == ',') {
            if (!afterField || fieldDue) {
                fail(std::errc::invalid_argument, line, i, ",");
                return reading;
            }
            fieldDue = true;
            commaLine = line;
            commaColumn = i - lineStart + 1;
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < file.size() && !isSeparator(static_cast<unsigned char>(file[end])))
            ++end;
        const std::string_view field = file.substr(i, end - i);
        unsigned char code = 0;
        if (const std::errc fault = codeOf(field, key, code); fault != std::errc{}) {
            fail(fault, line, i, field);
            return reading;
        }
        reading.text += rv::fromCp1251(code);
        afterField = true;
        fieldDue = false;
        i = end;
    }
}

// The offset in `file` of a 1-based line and column, or npos when no byte of
// the file lies there.
std::size_t offsetOf(std::string_view file, std::uint64_t line, std::uint64_t column)
{
    std::uint64_t atLine = 1;
    std::size_t lineStart = 0;
    for (std::size_t i = 0; i < file.size(); ++i) {
        if (atLine == line && i - lineStart + 1 == column)
            return i;
        if (endsLine(file, i))
            ++atLine;
        if (file[i] == '\r' || file[i] == '\n')
            lineStart = i + 1;
    }
    return std::string_view::npos;
}

[[noreturn]] void disagree(const char *how, const char *what)
{
    std::fprintf(stderr, "decoder and model reading disagree (%s): %s\n", how, what);
    std::abort();
}

// Aborts unless `text` and `fault` are what the model reading found.
void compare(const char *how, std::string_view file, const Reading &expected,
             const std::u16string &text, const std::optional<rv::DataFault> &fault)
{
    if (text != expected.text)
        disagree(how, "text");
    if (fault.has_value() != expected.code.has_value())
        disagree(how, fault ? "decoder found a fault" : "decoder missed a fault");
    if (!fault)
        return;
    if (fault->code != *expected.code)
        disagree(how, "fault number");
    const std::size_t at = offsetOf(file, fault->position.line, fault->position.column);
    if (at == std::string_view::npos)
        disagree(how, "fault lies outside the file");
    if (fault->position.line != expected.line || fault->position.column != expected.column)
        disagree(how, "fault line or column");
    if (fault->position.found != expected.found)
        disagree(how, "found text");
}

template <typename Feed>
void check(const char *how, std::string_view file, int key, const Reading &expected, Feed feed,
           rv::DecodeMethod method = rv::DecodeMethod::Fast)
{
    rv::FieldDecoder decoder(key, method);
    std::u16string text;
    if (feed(decoder, text))
        decoder.finish(text);
    compare(how, file, expected, text, decoder.fault());
}

// The whole file by the fast way with each kernel in turn, against the model
// reading and the byte-by-byte way's.
void checkEachKernel(std::string_view file, int key, const Reading &expected)
{
    const auto whole = [&](rv::FieldDecoder &decoder, std::u16string &text) {
        return decoder.decode(file, text);
    };
    Reading serial;
    {
        rv::FieldDecoder decoder(key, rv::DecodeMethod::Serial);
        if (decoder.decode(file, serial.text))
            decoder.finish(serial.text);
    }
    for (const rv::fields::Kernel kernel : rv::fields::kernelsHere()) {
        const rv::fields::Kernel before = rv::fields::useKernel(kernel);
        check(rv::fields::kernelName(kernel), file, key, expected, whole);
        rv::FieldDecoder decoder(key);
        std::u16string text;
        if (decoder.decode(file, text))
            decoder.finish(text);
        rv::fields::useKernel(before);
        if (text != serial.text)
            disagree(rv::fields::kernelName(kernel), "text apart from the byte-by-byte way's");
    }
}

// The file read as the program reads a base, in rounds of parts, each read
// and decoded by a thread, in the sizes of `shape`.
void checkRounds(std::string_view file, int key, const Reading &expected,
                 const rv::rounds::Shape &shape)
{
    static rv::pool::Crew crew; // kept from input to input
    rv::rounds::FileReader reader(crew, shape);
    rv::FieldDecoder decoder(key, rv::DecodeMethod::Fast, &crew);
    rv::ListText list;
    list.foldLineBreaks = false;
    std::string_view source = file;
    const rv::rounds::Outcome outcome = reader.read({rv::fixture::readMemory, &source}, decoder,
                                                    key, list, file.size(), [](std::uint64_t) {});
    if (outcome.error)
        disagree("rounds", "a read failed");
    if (!decoder.fault())
        decoder.finish(list);
    std::u16string text(list.codes.size(), u'\0');
    for (std::size_t i = 0; i < text.size(); ++i)
        text[i] = rv::fromCp1251(list.codes.data()[i]);
    compare("rounds", file, expected, text, decoder.fault());
}

} // namespace

#ifndef RATINGVIEW_FUZZ_LARGE

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view file(reinterpret_cast<const char *>(data), size);
    const int key = static_cast<int>(size % 10);
    const Reading expected = readByModel(file, key);

    check("whole", file, key, expected, [&](rv::FieldDecoder &decoder, std::u16string &text) {
        return decoder.decode(file, text);
    });
    check("pieces", file, key, expected, [&](rv::FieldDecoder &decoder, std::u16string &text) {
        // Piece sizes 1-22 taken from the input's own bytes, so that mutations
        // move the boundaries too; a size of 0 adds an empty piece before one byte.
        std::size_t at = 0;
        for (std::size_t n = 0; at < file.size(); ++n) {
            std::size_t length = (static_cast<unsigned char>(file[n % size]) * 7u) % 23u;
            if (length == 0) {
                if (!decoder.decode({}, text))
                    return false;
                length = 1;
            }
            const std::string_view piece = file.substr(at, length);
            at += piece.size();
            if (!decoder.decode(piece, text))
                return false;
        }
        return true;
    });
    check("bytes", file, key, expected, [&](rv::FieldDecoder &decoder, std::u16string &text) {
        for (std::size_t at = 0; at < file.size(); ++at)
            if (!decoder.decode(file.substr(at, 1), text))
                return false;
        return true;
    });
    // The decoder's own byte-by-byte way, which its tests hold the fast way to.
    check(
        "serial", file, key, expected,
        [&](rv::FieldDecoder &decoder, std::u16string &text) { return decoder.decode(file, text); },
        rv::DecodeMethod::Serial);
    checkEachKernel(file, key, expected);
    // Sizes taken from the input, so that the ends of parts, of what is read
    // past them, and of pieces fall everywhere.
    const auto byte = [&](std::size_t i) { return i < size ? data[i] : std::uint8_t{0}; };
    rv::rounds::Shape shape;
    shape.partSize = 1 + byte(0) % 40u;
    shape.lookPast = byte(1) % 12u;
    shape.partsPerThread = 1 + byte(2) % 3u;
    shape.piece = 1 + byte(3) % 64u;
    checkRounds(file, key, expected, shape);
    return 0;
}

#else

// The large variant: 640 KB of good fields, then the input, so that the
// decoder splits the file between threads and the input lands in the last
// part, many lines down. Slow (every byte is traced for coverage), so few runs.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    std::string large(size > 0 ? data[0] % 16 : 0, ' ');
    while (large.size() < (std::size_t{640} << 10))
        large += "70\r\n101,199 248\n";
    large.append(reinterpret_cast<const char *>(data), size);
    const std::string_view file = large;
    const int key = static_cast<int>(size % 10);
    const Reading expected = readByModel(file, key);

    check("whole", file, key, expected, [&](rv::FieldDecoder &decoder, std::u16string &text) {
        return decoder.decode(file, text);
    });
    check("two pieces", file, key, expected, [&](rv::FieldDecoder &decoder, std::u16string &text) {
        // Cut where the input says, somewhere in its last kilobytes.
        std::size_t cut = file.size();
        for (std::size_t i = 0; i < size && i < 2; ++i)
            cut -= data[i] * std::size_t{4} + 1;
        return decoder.decode(file.substr(0, cut), text) && decoder.decode(file.substr(cut), text);
    });
    checkEachKernel(file, key, expected);
    // In the program's own sizes, the input in the last round.
    checkRounds(file, key, expected, {});
    return 0;
}

#endif
