// Decodes base files' fields as the reader does, by every method, feed and
// kernel of the decoder, and compares the readings, for the decoder's tests.
#pragma once

#include "ratingview/base/decoder.h"

#include "common_fields.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace rv::fixture {

// The key the decoder's tests scramble and read with.
inline constexpr int key = 7;

// What the decoder gave: the text, and the fault that stopped it if one did.
struct Decoded
{
    std::u16string text;
    std::optional<rv::DataFault> fault;
};

// How a case is fed to the decoder: as one piece; one byte a piece, so that
// every field and every separator is split between pieces; or as one piece
// followed by 80 bytes of blank lines, which adds no character and no fault
// but gives the fast method room to take the case's fields many bytes at a
// time.
enum class Feed { Whole, Bytewise, Padded };

// Every feed and every method, for the loops over all of them.
inline constexpr Feed feeds[] = {Feed::Whole, Feed::Bytewise, Feed::Padded};
inline constexpr rv::DecodeMethod methods[] = {rv::DecodeMethod::Fast, rv::DecodeMethod::Serial};

// What a trace calls a reading by `method` fed as `feed`. Allocates.
inline std::string describe(rv::DecodeMethod method, Feed feed)
{
    std::string text = method == rv::DecodeMethod::Fast ? "fast, " : "serial, ";
    text += feed == Feed::Whole      ? "one piece"
            : feed == Feed::Bytewise ? "one byte a piece"
                                     : "padded";
    return text;
}

// Decodes `contents` in pieces of `pieceSize` bytes, then ends the file, as
// the reader does.
inline Decoded decodeInPieces(std::string_view contents, std::size_t pieceSize,
                              rv::DecodeMethod method = rv::DecodeMethod::Fast, int withKey = key)
{
    rv::FieldDecoder decoder(withKey, method);
    Decoded result;
    bool ok = decoder.decode(contents.substr(0, pieceSize), result.text);
    for (std::size_t i = pieceSize; ok && i < contents.size(); i += pieceSize)
        ok = decoder.decode(contents.substr(i, pieceSize), result.text);
    if (ok)
        decoder.finish(result.text);
    result.fault = decoder.fault();
    return result;
}

// Decodes `contents` with `withKey`, fed as `feed` says, by `method`.
inline Decoded decode(std::string_view contents, int withKey = key, Feed feed = Feed::Whole,
                      rv::DecodeMethod method = rv::DecodeMethod::Fast)
{
    if (feed == Feed::Padded) {
        std::string padded(contents);
        for (int i = 0; i < 40; ++i)
            padded += "\r\n";
        return decodeInPieces(padded, padded.size(), method, withKey);
    }
    return decodeInPieces(contents, feed == Feed::Bytewise ? 1 : contents.size(), method, withKey);
}

// Decodes `contents` by every method and feed and hands each result to
// `check`, under a trace that names the way.
template <typename Check>
void decodeEveryWay(std::string_view contents, Check check)
{
    for (const rv::DecodeMethod method : methods) {
        for (const Feed feed : feeds) {
            SCOPED_TRACE(describe(method, feed));
            check(decode(contents, key, feed, method));
        }
    }
}

// Expects the fast reading of some bytes to be the serial one: the text, and
// the fault with its number and place.
inline void expectSameReading(const Decoded &fast, const Decoded &serial)
{
    EXPECT_EQ(fast.text, serial.text);
    ASSERT_EQ(fast.fault.has_value(), serial.fault.has_value());
    if (serial.fault) {
        EXPECT_EQ(fast.fault->code, serial.fault->code);
        EXPECT_EQ(fast.fault->position, serial.fault->position);
    }
}

// The contents after lines of fields 3 and 4 bytes long, 64 to 133 bytes in
// all (`shift` 0-63 sets how many of each), and before blank lines: the fast
// method takes its blocks of 64 bytes right up to the contents and through
// them, from a different place in a block for every shift.
inline std::string shifted(std::string_view contents, std::size_t shift)
{
    std::string text;
    for (std::size_t i = 0; i < shift % 4; ++i)
        text += "7\r\n";
    for (std::size_t i = 0; i < 16 + shift / 4; ++i)
        text += "70\r\n";
    text += contents;
    for (int i = 0; i < 40; ++i)
        text += "\r\n";
    return text;
}

// Makes the fast method take its blocks with one kernel while it lives, as
// if the processor had no faster one.
class ScopedKernel
{
public:
    explicit ScopedKernel(rv::fields::Kernel kernel) : before_(rv::fields::useKernel(kernel)) {}
    ~ScopedKernel() { rv::fields::useKernel(before_); }
    ScopedKernel(const ScopedKernel &) = delete;
    ScopedKernel &operator=(const ScopedKernel &) = delete;

private:
    rv::fields::Kernel before_;
};

// Expects the fast method, with each kernel this processor runs, to give
// what the serial one gives on `contents` at every shift: the text, and the
// fault with its number and place.
inline void expectFastAsSerialEverywhereInABlock(std::string_view contents)
{
    for (std::size_t shift = 0; shift < 64; ++shift) {
        SCOPED_TRACE("shift " + std::to_string(shift));
        const std::string text = shifted(contents, shift);
        const Decoded serial = decode(text, key, Feed::Whole, rv::DecodeMethod::Serial);
        for (const rv::fields::Kernel kernel : rv::fields::kernelsHere()) {
            SCOPED_TRACE(rv::fields::kernelName(kernel));
            const ScopedKernel use(kernel);
            expectSameReading(decode(text, key, Feed::Whole, rv::DecodeMethod::Fast), serial);
        }
    }
}

} // namespace rv::fixture
