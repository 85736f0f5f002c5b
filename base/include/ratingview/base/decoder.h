#pragma once

#include "ratingview/base/reader.h"
#include "ratingview/text/listtext.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace rv {

namespace pool {
class Crew;
}
namespace split {
struct Scratch;
}

// How FieldDecoder works through the bytes. Both give the same characters and
// the same faults. Fast takes the common short field eight bytes at a time and
// splits a large piece between threads; Serial goes byte by byte through one
// state machine, the reference the fast way is checked against.
enum class DecodeMethod : std::uint8_t { Fast, Serial };

// A fault in the data of one base file: its number and where it lies.
struct DataFault
{
    std::errc code;
    DataPosition position;
};

// Decodes the fields of one base file, fed in pieces of any size, into list
// characters. A field is a decimal whole number, optionally signed, in the
// 32-bit range; n XOR key must be a Windows-1251 code 0-255. Fields are
// separated by a comma or by blanks (space, tab, CR, LF); blanks before a field
// and after the last one are skipped; a comma must be followed by a field.
class FieldDecoder
{
public:
    // `crew`, when given, is the threads a large piece is decoded on, shared
    // with the other decoders of an open; it must outlive the decoder.
    // Without one, the decoder starts its own on the first large piece.
    explicit FieldDecoder(int key, DecodeMethod method = DecodeMethod::Fast,
                          pool::Crew *crew = nullptr) noexcept;
    ~FieldDecoder();

    // Decodes `bytes`, the next piece of the file, and appends the characters'
    // codes to `list`, with line breaks folded and indexed as the list says.
    // Returns false once a fault was found (see fault()); from then on nothing
    // more is appended. Allocates only to grow `list`, by at most half the
    // size of the piece, and a few hundred kilobytes a thread for the parts
    // of a large piece, which is decoded on several threads (see the
    // constructor), each writing its own part of the list.
    bool decode(std::string_view bytes, ListText &list);

    // Ends the file: completes a field that runs to its end. Returns false on a
    // fault, as decode() does.
    bool finish(ListText &list);

    // Goes on past the next `bytes` of the file as if it had decoded them:
    // whole lines decoded elsewhere, which follow a line feed and end with
    // one, hold nothing but well-formed common fields, neither start nor
    // end with a comma, and end `lineEnds` lines; `anyField` says whether
    // they held a field. Their codes are the caller's to append. Never
    // throws.
    void decodedElsewhere(std::uint64_t bytes, std::uint64_t lineEnds, bool anyField) noexcept;

    // The same, appending the characters themselves (UTF-16) as decoded, line
    // breaks as they stand. Allocates the piece's codes besides.
    bool decode(std::string_view bytes, std::u16string &text);
    bool finish(std::u16string &text);

    // The most room decode() and finish() take in `text` over a whole file of
    // `fileBytes` bytes, fed in pieces of any size; reserving it beforehand
    // spares growing the text. Never throws.
    static std::size_t roomFor(std::uint64_t fileBytes) noexcept;

    // The first fault found, if any.
    const std::optional<DataFault> &fault() const noexcept { return fault_; }

private:
    enum class Phase : std::uint8_t {
        Start,      // before the first field: blanks only, no comma
        AfterField, // after a field and blanks: a comma or the next field
        AfterComma, // after a comma: a field must come
        InField,    // inside a field that is valid so far
        InFault,    // inside a field already known to be bad, collecting its text
    };

    std::size_t decodeBytes(const unsigned char *bytes, std::size_t size, std::uint64_t offset,
                            unsigned char *out);
    void decodeInOrder(const unsigned char *bytes, std::size_t size, std::uint64_t offset,
                       ListText &list);
    void decodeSplit(const unsigned char *bytes, std::size_t size, ListText &list);
    void afterLines(std::uint64_t lineEnds, bool anyField, std::uint64_t end) noexcept;
    bool endField(unsigned char *out);
    void beginField(unsigned char byte, std::uint64_t offset);
    void keepFieldByte(unsigned char byte);
    void setFault(std::errc code, std::uint64_t line, std::uint64_t column);
    void faultAtField(std::errc code) { setFault(code, fieldLine_, fieldColumn_); }
    void faultAtComma(std::uint64_t line, std::uint64_t column);

    int key_;
    DecodeMethod method_;
    Phase phase_ = Phase::Start;
    std::uint64_t offset_ = 0;         // file offset of the next piece
    std::uint64_t line_ = 1;           // line of the next byte
    std::uint64_t lineStart_ = 0;      // file offset where that line starts
    bool afterCarriageReturn_ = false; // the last byte was a CR: a LF now ends no line
    std::uint64_t commaLine_ = 0;
    std::uint64_t commaColumn_ = 0;

    // The field under way.
    std::uint64_t fieldLine_ = 0;
    std::uint64_t fieldColumn_ = 0;
    std::uint64_t magnitude_ = 0;
    bool negative_ = false;
    bool hasDigits_ = false;
    std::errc fieldCode_{};
    std::string fieldBytes_;     // its first bytes, shown in a fault
    bool fieldBytesCut_ = false; // it had more than those

    std::optional<DataFault> fault_;
    pool::Crew *crew_;                        // the threads large pieces go to, if any yet
    std::unique_ptr<pool::Crew> ownCrew_;     // those the decoder started itself
    std::unique_ptr<split::Scratch> scratch_; // the parts' own room, from the first large piece on
};

// Returns `bytes` as a person can read it: printable ASCII as it stands, every
// other byte as \xHH. Allocates.
std::string printableBytes(std::string_view bytes);

} // namespace rv
