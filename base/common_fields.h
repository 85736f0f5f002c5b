#pragma once

#include <array>
#include <cstddef>

// The fast kernels of the decoder: runs of the common field (one to three
// digits and a few separators) decoded many bytes at a time. They know no
// state beyond the run; the state machine in decoder.cpp and the split in
// split.cpp call them where such a run may begin.
namespace rv::fields {

constexpr bool isDigit(unsigned char byte) noexcept
{
    return static_cast<unsigned>(byte - '0') < 10u;
}

// What a separator byte does: ends the field before it, and for the
// bookkeeping, whether it may end a line or is the one comma allowed between
// two fields. notSeparator for every other byte (a field starts there).
enum SeparatorKind : unsigned char { notSeparator, blank, lineFeed, carriageReturn, comma };

constexpr std::array<unsigned char, 256> makeSeparatorKinds()
{
    std::array<unsigned char, 256> kinds{};
    kinds[' '] = kinds['\t'] = blank;
    kinds['\n'] = lineFeed;
    kinds['\r'] = carriageReturn;
    kinds[','] = comma;
    return kinds;
}

// Lines end where the viewing box ends them: at CR LF, a lone CR or a lone
// LF. So every CR ends a line, and a LF ends one unless a CR came just before.
constexpr bool endsLine(unsigned kind, bool afterCarriageReturn) noexcept
{
    return kind == carriageReturn || (kind == lineFeed && !afterCarriageReturn);
}

inline constexpr std::array<unsigned char, 256> separatorKinds = makeSeparatorKinds();

// The run of common fields a kernel went through.
struct Run
{
    std::size_t fields = 0;
    std::size_t lineEnds = 0;
    const unsigned char *lastBreak = nullptr; // the last CR or LF, after which a line starts
    bool afterComma = false;                  // the separators after the last field held a comma
    bool afterCarriageReturn = false;         // the run stopped just after a CR
};

// Decodes the run of common fields from p, a field's first byte, writing one
// code per field at `out` and advancing it, and returns where it
// stopped: at the first byte of a field it leaves to the caller, or among the
// blanks after a field; p itself when it decoded nothing. A field whose code
// (n XOR key) lies outside 0-255 is left to the caller, which reports it.
// Loads no byte at or past `end`. Never allocates.
const unsigned char *decodeCommonFields(const unsigned char *p, const unsigned char *end,
                                        unsigned char *&out, unsigned key, Run &run) noexcept;

} // namespace rv::fields
