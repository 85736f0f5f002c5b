// Large pieces, decoded on several threads, and the reader's rounds of parts
// give what the serial way gives, the fault and its place included, with the
// list's line breaks folded as the box has them, whatever falls on the
// parts' edges.

#include "ratingview/base/decoder.h"

#include "basewriter.h"
#include "pool.h"
#include "rounds.h"
#include "support/decoding.h"
#include "support/foldedlist.h"
#include "support/memoryfile.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

using namespace std::string_view_literals;

namespace {

using rv::fixture::Decoded;
using rv::fixture::decodeInPieces;
using rv::fixture::expectSameFolded;
using rv::fixture::expectSameReading;
using rv::fixture::foldAsTheBoxDoes;
using rv::fixture::Folded;
using rv::fixture::key;
using rv::fixture::widen;

// Pieces this large are split between threads by the fast method; whatever
// lies where, the result must be the serial method's, fault and place included.
struct LargeCase
{
    const char *name;
    std::string_view insert; // put in at a line start, or replacing the field there
    bool replace;
};

const LargeCase largeCases[] = {
    {"common fields only", "", false},
    {"letters in a field", "7a0\r\n", true},
    {"code above 255", "256\r\n", true},
    {"field beyond 32 bits", "99999999999\r\n", true},
    {"NUL byte", "\0\r\n"sv, true},
    {"signs and leading zeros", "+70\r\n-0\r\n0000000070\r\n", false},
    {"comma at a line start", ",70\r\n", false},
    {"comma at a line end", "70,\r\n", false},
    {"two commas", "70,,70\r\n", false},
    {"blank lines and spaces", "\r\n\r\n   \t 70  \r\n", false},
    {"fields on one line", "70,101 70\t101\r\n", false},
};

// About 1.8 MB of common fields, every code in turn.
std::string commonFields()
{
    std::string codes;
    for (int i = 0; codes.size() < 400'000; ++i)
        codes += static_cast<char>(i * 37 % 256);
    return rv::fixture::scramble(codes, key);
}

// `common` with the case's change at the line start `permille` of the way
// in, which `at` is left saying.
std::string withChange(const std::string &common, const LargeCase &c, std::size_t permille,
                       std::size_t &at)
{
    std::string contents = common;
    at = contents.find('\n', contents.size() * permille / 1000) + 1;
    const std::size_t length = c.replace ? contents.find('\n', at) + 1 - at : 0;
    contents.replace(at, length, c.insert);
    return contents;
}

TEST(Decode, LargePiecesGiveWhatTheSerialWayGives)
{
    const std::string common = commonFields();
    for (const LargeCase &c : largeCases) {
        // Near the start, in the middle and near the end, so that the change
        // falls before, inside and after the parts the piece is split into.
        for (std::size_t permille : {1u, 500u, 999u}) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(permille) + "/1000");
            std::size_t at = 0;
            const std::string contents = withChange(common, c, permille, at);
            const Decoded serial =
                decodeInPieces(contents, contents.size(), rv::DecodeMethod::Serial);
            // Whole, in pieces of the reader's kind, and cut two bytes into the change.
            for (std::size_t pieceSize : {contents.size(), std::size_t{700'001}, at + 2}) {
                SCOPED_TRACE("pieces of " + std::to_string(pieceSize));
                expectSameReading(decodeInPieces(contents, pieceSize), serial);
            }
        }
    }
}

// Line breaks of every kind, packed so that the parts a large piece is split
// into begin and end between a CR and its LF, between two CRs, and so on.
struct BreakCase
{
    const char *name;
    std::string_view pattern; // codes, repeated
};

const BreakCase breakCases[] = {
    {"CR LF", "ab\r\n"sv},         {"lone CR", "ab\r"sv}, {"lone LF", "ab\n"sv},
    {"CR CR LF LF", "\r\r\n\n"sv}, {"LF CR", "a\n\r"sv},  {"nothing but CR LF", "\r\n"sv},
    {"no break", "abc"sv},
};

// A large piece is decoded, folded and indexed on several threads; the list
// is what folding the serial way's characters gives, whatever falls on the
// parts' edges and the pieces'.
TEST(Decode, LargePiecesFoldLineBreaksAsTheBoxDoes)
{
    for (const BreakCase &c : breakCases) {
        // Shifted by one field and two, so that every edge falls at every
        // place in the pattern.
        for (std::size_t shift : {0u, 1u, 2u}) {
            SCOPED_TRACE(std::string(c.name) + ", shifted by " + std::to_string(shift));
            std::string codes(shift, 'x');
            while (codes.size() < 400'000)
                codes += c.pattern;
            codes += "\xC0\r";
            const std::string contents = rv::fixture::scramble(codes, key);
            const Folded expected = foldAsTheBoxDoes(
                decodeInPieces(contents, contents.size(), rv::DecodeMethod::Serial).text);
            for (std::size_t pieceSize : {contents.size(), std::size_t{700'001}}) {
                SCOPED_TRACE("pieces of " + std::to_string(pieceSize));
                rv::FieldDecoder decoder(key);
                rv::ListText list;
                for (std::size_t i = 0; i < contents.size(); i += pieceSize)
                    ASSERT_TRUE(
                        decoder.decode(std::string_view(contents).substr(i, pieceSize), list));
                ASSERT_TRUE(decoder.finish(list));
                expectSameFolded(widen(list), expected);
            }
        }
    }
}

// Reads `contents` as the reader reads a base file, in rounds of parts of
// `shape`, into a list folded as `fold` says.
std::pair<rv::ListText, std::optional<rv::DataFault>>
readInRounds(std::string_view contents, const rv::rounds::Shape &shape, bool fold)
{
    rv::pool::Crew crew;
    rv::rounds::FileReader reader(crew, shape);
    rv::FieldDecoder decoder(key, rv::DecodeMethod::Fast, &crew);
    rv::ListText list;
    list.foldLineBreaks = fold;
    const rv::rounds::Outcome outcome =
        reader.read({rv::fixture::readMemory, &contents}, decoder, key, list, contents.size(),
                    [](std::uint64_t) {});
    EXPECT_FALSE(outcome.error);
    if (!decoder.fault()) {
        EXPECT_EQ(outcome.bytes, contents.size());
        decoder.finish(list);
    }
    return {std::move(list), decoder.fault()};
}

// Parts small enough that every kind of line falls on their edges, one that
// reads nothing past a part, and the reader's own.
const std::pair<const char *, rv::rounds::Shape> shapes[] = {
    {"small parts", {4096, 64, 2, 65536}},
    {"parts that read nothing past them", {1000, 0, 3, 4096}},
    {"the reader's own", {}},
};

// The rounds of parts give what the decoder gives the serial way, the fault
// and its place included, wherever the change lies.
TEST(ReadInRounds, GivesWhatTheSerialWayGives)
{
    const std::string common = commonFields();
    for (const LargeCase &c : largeCases) {
        for (std::size_t permille : {1u, 500u, 999u}) {
            std::size_t at = 0;
            const std::string contents = withChange(common, c, permille, at);
            const Decoded serial =
                decodeInPieces(contents, contents.size(), rv::DecodeMethod::Serial);
            for (const auto &[name, shape] : shapes) {
                SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(permille) + "/1000, " +
                             name);
                auto [list, fault] = readInRounds(contents, shape, false);
                Decoded got{widen(list).text, fault};
                expectSameReading(got, serial);
            }
        }
    }
}

// The same for the list folded and indexed as the box has it, whatever line
// breaks fall on the parts' edges; and a file that ends without one.
TEST(ReadInRounds, FoldLineBreaksAsTheBoxDoes)
{
    for (const BreakCase &c : breakCases) {
        std::string codes;
        while (codes.size() < 400'000)
            codes += c.pattern;
        codes += "\xC0\r";
        std::string contents = rv::fixture::scramble(codes, key);
        contents += "70"; // no line break after the last field
        const Folded expected = foldAsTheBoxDoes(
            decodeInPieces(contents, contents.size(), rv::DecodeMethod::Serial).text);
        for (const auto &[name, shape] : shapes) {
            SCOPED_TRACE(std::string(c.name) + ", " + name);
            auto [list, fault] = readInRounds(contents, shape, true);
            EXPECT_FALSE(fault);
            expectSameFolded(widen(list), expected);
        }
    }
}

} // namespace
