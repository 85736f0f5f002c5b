#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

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
// Loads no byte at or past `end`. Needs room for (end - p) / 2 codes at `out`
// (a field takes two bytes at least): it stores whole words, so the bytes of
// that room past the codes it returns may change. Never allocates.
const unsigned char *decodeCommonFields(const unsigned char *p, const unsigned char *end,
                                        unsigned char *&out, unsigned key, Run &run) noexcept;

// The ways decodeCommonFields() can take its blocks of 64 bytes; each gives
// the same codes, stops and run.
enum class Kernel : std::uint8_t {
    Portable, // 64-bit words, any processor
    Sse2,     // x86-64: masks by SSE2
    Ssse3,    // x86-64 with SSSE3: codes computed and moved by vector
    Avx2,     // x86-64 with AVX2: the same, 32 bytes a vector
    Avx512,   // x86-64 with AVX-512 VBMI2: the same, a block a vector, packed by compression
};

// The kernels this build has that this processor runs, the fastest last,
// which decodeCommonFields() uses unless told otherwise. Allocates.
std::vector<Kernel> kernelsHere();

// The kernel's name, for messages.
const char *kernelName(Kernel kernel) noexcept;

// Makes decodeCommonFields() use `kernel` from now on on every thread (the
// fastest here if the processor lacks it), so that the tests can hold each to
// the byte-by-byte reading. Returns the kernel it replaced.
Kernel useKernel(Kernel kernel) noexcept;

} // namespace rv::fields
