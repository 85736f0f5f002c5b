#include "ratingview/base/decoder.h"
#include "ratingview/base/reader.h"

#include "basewriter.h"
#include "common_fields.h"
#include "pool.h"
#include "ratingview/platform/cp1251.h"
#include "rounds.h"
#include "support/casename.h"
#include "support/failingallocation.h"
#include "support/memoryfile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace fs = std::filesystem;
using rv::fixture::Separator;
using namespace std::string_view_literals;

namespace {

using rv::fixture::PrintTo;

constexpr int key = 7;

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

constexpr Feed feeds[] = {Feed::Whole, Feed::Bytewise, Feed::Padded};
constexpr rv::DecodeMethod methods[] = {rv::DecodeMethod::Fast, rv::DecodeMethod::Serial};

std::string describe(rv::DecodeMethod method, Feed feed)
{
    std::string text = method == rv::DecodeMethod::Fast ? "fast, " : "serial, ";
    text += feed == Feed::Whole      ? "one piece"
            : feed == Feed::Bytewise ? "one byte a piece"
                                     : "padded";
    return text;
}

// Decodes `contents` in pieces of `pieceSize` bytes, then ends the file, as
// the reader does.
Decoded decodeInPieces(std::string_view contents, std::size_t pieceSize,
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

Decoded decode(std::string_view contents, int withKey = key, Feed feed = Feed::Whole,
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
void expectSameReading(const Decoded &fast, const Decoded &serial)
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
std::string shifted(std::string_view contents, std::size_t shift)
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
void expectFastAsSerialEverywhereInABlock(std::string_view contents)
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

// Codes XOR 7: 'A' 65 -> 70, 'b' 98 -> 101, CR 13 -> 10, LF 10 -> 13, 0xC0 (А) -> 199.
struct GoodCase
{
    const char *name;
    const char *contents;
    std::u16string expected;
};

const GoodCase goodCases[] = {
    {"one field a line, CR LF", "70\r\n101\r\n", u"Ab"},
    {"no final line break", "70\r\n101", u"Ab"},
    {"Unix line ends", "70\n101\n", u"Ab"},
    {"commas", "70,101,70", u"AbA"},
    {"spaces", "70 101 70", u"AbA"},
    {"tabs", "70\t101", u"Ab"},
    {"comma with blanks around it", "70 , 101 ,\r\n70", u"AbA"},
    {"mixed separators", "70,101 70\r\n101\t70", u"AbAbA"},
    {"blanks and blank lines before the first field", "\r\n\r\n  \t70", u"A"},
    {"trailing blank lines and spaces", "70\r\n\r\n \r\n\t", u"A"},
    {"codes for CR and LF are list line breaks", "70\r\n10\r\n13\r\n101\r\n", u"A\r\nb"},
    {"Cyrillic codes", "199,230,248", u"\u0410\u0431\u044F"},
    {"plus sign", "+70", u"A"},
    {"leading zeros", "0070,000000000000000000000000000000101", u"Ab"},
    {"minus zero is code 7", "-0", u"\u0007"},
    {"code 0 and code 255", "7,248", std::u16string(u"\0\u044F", 2)},
    {"code 0x98 has a character of its own", "159", u"\u0098"},
    {"empty file", "", u""},
    {"blanks only", " \r\n\t", u""},
};

class DecodeGood : public ::testing::TestWithParam<GoodCase>
{
};

TEST_P(DecodeGood, WholeAndSplitGiveTheText)
{
    const GoodCase &c = GetParam();
    decodeEveryWay(c.contents, [&](const Decoded &result) {
        EXPECT_FALSE(result.fault.has_value()) << result.fault->position.found;
        EXPECT_EQ(result.text, c.expected);
    });
}

TEST_P(DecodeGood, FastAsSerialEverywhereInABlock)
{
    expectFastAsSerialEverywhereInABlock(GetParam().contents);
}

INSTANTIATE_TEST_SUITE_P(Fields, DecodeGood, ::testing::ValuesIn(goodCases),
                         rv::fixture::CaseName());

struct BadCase
{
    const char *name;
    std::string_view contents;
    std::errc code;
    std::uint64_t line;
    std::uint64_t column;
    const char *found;
    std::u16string_view decodedBefore; // what came before the fault
};

const BadCase badCases[] = {
    {"letters", "70\r\n7a0\r\n", std::errc::invalid_argument, 2, 1, "7a0", u"A"},
    {"letters only", "70,abc,70", std::errc::invalid_argument, 1, 4, "abc", u"A"},
    {"empty field between commas", "70,,101", std::errc::invalid_argument, 1, 4, ",", u"A"},
    {"comma before the first field", " ,70", std::errc::invalid_argument, 1, 2, ",", u""},
    {"comma at the end", "70,101,\r\n", std::errc::invalid_argument, 1, 7, ",", u"Ab"},
    {"lone sign", "70\r\n-\r\n", std::errc::invalid_argument, 2, 1, "-", u"A"},
    {"lone sign at the end", "70 +", std::errc::invalid_argument, 1, 4, "+", u"A"},
    {"sign after digits", "7-0", std::errc::invalid_argument, 1, 1, "7-0", u""},
    {"beyond 32 bits", "70\r\n2147483648\r\n", std::errc::result_out_of_range, 2, 1, "2147483648",
     u"A"},
    {"below 32 bits", "-2147483649", std::errc::result_out_of_range, 1, 1, "-2147483649", u""},
    {"just beyond 32 bits, then a letter", "2147483648:", std::errc::result_out_of_range, 1, 1,
     "2147483648:", u""},
    {"smallest 32-bit number, then a letter", "-2147483648x", std::errc::invalid_argument, 1, 1,
     "-2147483648x", u""},
    {"largest 32-bit number is a bad code", "2147483647", std::errc::invalid_argument, 1, 1,
     "2147483647", u""},
    {"negative number", "70,-70", std::errc::invalid_argument, 1, 4, "-70", u"A"},
    {"code above 255", "70\r\n  256\r\n", std::errc::invalid_argument, 2, 3, "256", u"A"},
    {"byte order mark",
     "\xEF\xBB\xBF"
     "70",
     std::errc::invalid_argument, 1, 1, "\\xEF\\xBB\\xBF70", u""},
    {"NUL byte", "70\r\n\0"sv, std::errc::invalid_argument, 2, 1, "\\x00", u"A"},
    {"lines ended by lone CRs", "70\r101\r7a0\r", std::errc::invalid_argument, 3, 1, "7a0", u"Ab"},
    {"lines ended by lone LFs", "70\n101\n  7a0\n", std::errc::invalid_argument, 3, 3, "7a0",
     u"Ab"},
    {"LF then CR ends two lines", "70\n\r7a0", std::errc::invalid_argument, 3, 1, "7a0", u"A"},
    {"CR LF, lone CR and lone LF mixed", "70\r\n101\r70\n\n\r 7x0", std::errc::invalid_argument, 6,
     2, "7x0", u"AbA"},
    {"empty field after lone CRs", "70\r\r,,101", std::errc::invalid_argument, 3, 2, ",", u"A"},
    {"long digit run is cut short", "70\r\n99999999999999999999999999999999999999999999999999",
     std::errc::result_out_of_range, 2, 1, "999999999999999999999999...", u"A"},
};

class DecodeBad : public ::testing::TestWithParam<BadCase>
{
};

TEST_P(DecodeBad, FaultNamesNumberLineColumnAndText)
{
    const BadCase &c = GetParam();
    decodeEveryWay(c.contents, [&](const Decoded &result) {
        ASSERT_TRUE(result.fault.has_value());
        EXPECT_EQ(result.fault->code, c.code);
        EXPECT_EQ(result.fault->position, (rv::DataPosition{c.line, c.column, c.found}));
        EXPECT_EQ(result.text, c.decodedBefore);
    });
}

TEST_P(DecodeBad, FastAsSerialEverywhereInABlock)
{
    expectFastAsSerialEverywhereInABlock(GetParam().contents);
}

INSTANTIATE_TEST_SUITE_P(Fields, DecodeBad, ::testing::ValuesIn(badCases), rv::fixture::CaseName());

// What the kernels of the fast method meet where a block of 64 bytes ends or
// a run of common fields stops; each row at every place in a block.
struct KernelCase
{
    const char *name;
    std::string_view contents;
};

const KernelCase kernelCases[] = {
    {"one, two and three digits", "7\r\n70\r\n101\r\n"},
    {"fields of three digits back to back", "101 101 101 101 101 101 101 101 101 101 101 101 "},
    {"CR LF, lone CR and lone LF", "70\r\n101\r70\n\n\r101\r\r\n\n70\r\n"},
    {"codes 255 and 256 apart", "248\r\n249\r\n"},
    {"numbers 255 and 256", "255\r\n256\r\n"},
    {"every hundreds digit above the range", "300 400 500 600 700 800 900 999 "},
    {"just above the range", "263\r\n"},
    {"code 255 from 248 and from 255 XOR 7", "248 263 "},
    {"four digits", "70\r\n1000\r\n"},
    {"four digits with leading zeros", "0070\r\n"},
    {"many digits", "70\r\n00000000000000000000000000000000000000000000000000000000070\r\n"},
    {"comma between fields", "70,101\r\n70 , 101\r\n"},
    {"two commas", "70,,101\r\n"},
    {"comma at a line end", "70,\r\n101\r\n"},
    {"sign", "70\r\n+70\r\n-0\r\n"},
    {"bad byte after digits", "70\r\n7x\r\n"},
    {"NUL byte", "70\r\n\0\r\n"sv},
    {"byte above 127", "70\r\n\xC0\r\n"},
    {"long run of blanks", "70                                    \r\n\r\n\r\n\r\n101\r\n"},
    {"blank lines", "\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n70\r\n"},
    {"tabs", "70\t101\t\t70\r\n"},
};

class KernelRows : public ::testing::TestWithParam<KernelCase>
{
};

TEST_P(KernelRows, EachKernelAsSerialEverywhereInABlock)
{
    const std::string_view contents = GetParam().contents;
    expectFastAsSerialEverywhereInABlock(contents);
    // And right at the end of the piece, where the kernels stop taking
    // blocks: each of the last 100 bytes before it.
    for (std::size_t tail = 0; tail < 100; ++tail) {
        SCOPED_TRACE("tail " + std::to_string(tail));
        std::string text = shifted("", 0);
        text += contents;
        text.append(tail, ' ');
        const Decoded serial = decode(text, key, Feed::Whole, rv::DecodeMethod::Serial);
        for (const rv::fields::Kernel kernel : rv::fields::kernelsHere()) {
            SCOPED_TRACE(rv::fields::kernelName(kernel));
            const ScopedKernel use(kernel);
            expectSameReading(decode(text, key, Feed::Whole, rv::DecodeMethod::Fast), serial);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Fields, KernelRows, ::testing::ValuesIn(kernelCases),
                         rv::fixture::CaseName());

// Random bases of mostly common fields, now and then something else, decoded
// whole and in pieces of the reader's kind by each kernel.
TEST(Decode, EachKernelAsSerialOnRandomBases)
{
    const std::string_view tokens[] = {"\r\n", "\r\n", "\r\n", " ", "\t", "\r", "\n", ","};
    const std::string_view rare[] = {"1000", "256", "999", "-7", "+7", "x", ",", ",,", "\0"sv};
    std::mt19937 random(1251);
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::string text;
        const std::size_t size = random() % 3000;
        while (text.size() < size) {
            if (random() % 200 == 0) {
                text += rare[random() % std::size(rare)];
            } else {
                text += std::to_string(random() % (random() % 4 == 0 ? 256 : 128));
            }
            text += tokens[random() % (random() % 8 == 0 ? std::size(tokens) : 3)];
        }
        const Decoded serial = decode(text, key, Feed::Whole, rv::DecodeMethod::Serial);
        for (const rv::fields::Kernel kernel : rv::fields::kernelsHere()) {
            SCOPED_TRACE(rv::fields::kernelName(kernel));
            const ScopedKernel use(kernel);
            expectSameReading(decode(text, key, Feed::Whole, rv::DecodeMethod::Fast), serial);
            expectSameReading(decodeInPieces(text, 1 + random() % 700), serial);
        }
    }
}

// The kernels this processor runs are among those tested: on x86-64 the
// vector ones, where it has their instructions.
TEST(Decode, TheVectorKernelsAreTestedWhereTheyRun)
{
    const std::vector<rv::fields::Kernel> kernels = rv::fields::kernelsHere();
    const auto has = [&](rv::fields::Kernel kernel) {
        return std::find(kernels.begin(), kernels.end(), kernel) != kernels.end();
    };
    EXPECT_TRUE(has(rv::fields::Kernel::Portable));
#if defined(__x86_64__) && defined(__GNUC__)
    EXPECT_TRUE(has(rv::fields::Kernel::Sse2));
    EXPECT_EQ(has(rv::fields::Kernel::Ssse3), __builtin_cpu_supports("ssse3") != 0);
    EXPECT_EQ(has(rv::fields::Kernel::Avx2),
              __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi2"));
    EXPECT_EQ(has(rv::fields::Kernel::Avx512), __builtin_cpu_supports("avx512bw") &&
                                                   __builtin_cpu_supports("avx512vbmi") &&
                                                   __builtin_cpu_supports("avx512vbmi2"));
#else
    GTEST_SKIP() << "no vector kernel for this processor";
#endif
}

TEST(Decode, EveryKeyAndEveryCodeRoundTrips)
{
    std::string codes;
    for (int code = 0; code < 256; ++code)
        codes += static_cast<char>(code);
    std::u16string expected;
    for (const char code : codes)
        expected += rv::fromCp1251(static_cast<unsigned char>(code));
    for (int k = 0; k <= 9; ++k) {
        SCOPED_TRACE(k);
        for (Separator separator : {Separator::CrLfLines, Separator::Commas, Separator::Mixed}) {
            for (rv::DecodeMethod method : methods) {
                const Decoded result =
                    decode(rv::fixture::scramble(codes, k, separator), k, Feed::Whole, method);
                ASSERT_FALSE(result.fault.has_value());
                EXPECT_EQ(result.text, expected);
            }
        }
    }
}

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

// The list's line breaks as the viewing box has them: each CR LF, lone CR
// or lone LF one LF; and where those LFs are.
struct Folded
{
    std::u16string text;
    std::vector<std::uint32_t> breaks;
};

Folded foldAsTheBoxDoes(std::u16string_view in)
{
    Folded out;
    for (std::size_t i = 0; i < in.size(); ++i) {
        char16_t c = in[i];
        if (c == u'\r') {
            c = u'\n';
            if (i + 1 < in.size() && in[i + 1] == u'\n')
                ++i;
        }
        if (c == u'\n')
            out.breaks.push_back(static_cast<std::uint32_t>(out.text.size()));
        out.text += c;
    }
    return out;
}

// Compares without printing texts of megabytes: says where they part.
void expectSameFolded(const Folded &got, const Folded &expected)
{
    const auto [text, _] =
        std::mismatch(got.text.begin(), got.text.end(), expected.text.begin(), expected.text.end());
    EXPECT_TRUE(got.text == expected.text)
        << "sizes " << got.text.size() << " and " << expected.text.size() << ", first apart at "
        << (text - got.text.begin());
    const auto [at, __] = std::mismatch(got.breaks.begin(), got.breaks.end(),
                                        expected.breaks.begin(), expected.breaks.end());
    EXPECT_TRUE(got.breaks == expected.breaks)
        << got.breaks.size() << " and " << expected.breaks.size()
        << " breaks, first apart: " << (at - got.breaks.begin());
}

Folded widen(const rv::ListText &list)
{
    Folded out;
    for (std::size_t i = 0; i < list.codes.size(); ++i)
        out.text += rv::fromCp1251(list.codes.data()[i]);
    out.breaks = list.breaks;
    return out;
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

// A folder standing for drive C: with the base in it, for the reader's file handling.
class ReadBase : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A table's rows are named "Test/row": one folder each all the same.
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(name.begin(), name.end(), '/', '_');
        driveC_ = fs::temp_directory_path() /
                  ("ratingview-base-test-" + std::to_string(::getpid()) + "-" + name);
        fs::remove_all(driveC_);
        fs::create_directories(first().parent_path());
        driveCSetting_.set(driveC_);
    }
    void TearDown() override { fs::remove_all(driveC_); }
    fs::path first() const { return rv::fixture::onDriveC(driveC_, rv::firstBaseFile); }
    fs::path second() const { return rv::fixture::onDriveC(driveC_, rv::secondBaseFile); }

    // Expects readBase() to fail with `code` at `file`; returns the error.
    rv::BaseError expectError(std::errc code, std::string_view windowsPath, const fs::path &file)
    {
        try {
            const std::u16string text = rv::readBase(key);
            ADD_FAILURE() << "read " << text.size() << " characters";
        } catch (const rv::BaseError &error) {
            EXPECT_EQ(error.code(), std::make_error_code(code)) << error.what();
            EXPECT_EQ(error.windowsPath(), windowsPath);
            EXPECT_EQ(error.hostPath(), file.string());
            return error;
        }
        return rv::BaseError({}, "", "", {});
    }

    fs::path driveC_;
    rv::fixture::ScopedDriveC driveCSetting_;
};

TEST_F(ReadBase, FirstFileThenSecond)
{
    rv::fixture::writeBase(driveC_, u"1 \u0410\u0431\r\n", u"2 Bb\r\n", key);
    EXPECT_EQ(rv::readBase(key), u"1 \u0410\u0431\r\n2 Bb\r\n");
}

TEST_F(ReadBase, EmptyFiles)
{
    rv::fixture::writeBase(driveC_, u"", u"", key);
    EXPECT_EQ(rv::readBase(key), u"");
    rv::fixture::writeBase(driveC_, u"", u"x", key);
    EXPECT_EQ(rv::readBase(key), u"x");
    rv::fixture::writeBase(driveC_, u"x", u"", key);
    EXPECT_EQ(rv::readBase(key), u"x");
}

TEST_F(ReadBase, SecondReadGivesTheSameText)
{
    rv::fixture::writeBase(driveC_, u"ab", u"cd", key);
    EXPECT_EQ(rv::readBase(key), u"abcd");
    EXPECT_EQ(rv::readBase(key), u"abcd");
}

TEST_F(ReadBase, FieldsAcrossReadBuffers)
{
    // Larger than the reader's buffer, so that fields and line breaks straddle reads.
    std::u16string text;
    for (int i = 0; text.size() < 700'000; ++i)
        text += u"\u0418\u0432\u0430\u043D\u043E\u0432 Ivan " +
                std::u16string(1, static_cast<char16_t>(u'0' + i % 10)) + u"\r\n";
    rv::fixture::writeBase(driveC_, text, u"end", key, Separator::Mixed);
    EXPECT_EQ(rv::readBase(key), text + u"end");
}

// The threads that decode a large file end with its reading: none is left
// to sleep in the program, or in a child it forks.
TEST_F(ReadBase, NoThreadOutlivesTheRead)
{
    const auto threads = [] {
        std::error_code error;
        const auto tasks = fs::directory_iterator("/proc/self/task", error);
        return error ? 0 : std::distance(fs::begin(tasks), fs::end(tasks));
    };
    if (threads() != 1)
        GTEST_SKIP() << "the system does not list this process's threads, or it has others";
    std::string codes;
    for (int i = 0; codes.size() < 1'000'000; ++i)
        codes += static_cast<char>('a' + i % 26);
    rv::fixture::writeFile(first(), rv::fixture::scramble(codes, key)); // about 4 MB
    rv::fixture::writeFile(second(), "");
    EXPECT_EQ(rv::readBase(key).size(), codes.size());
    EXPECT_EQ(threads(), 1);
}

// The progress of a base of several read buffers: told after each, on the
// reading thread, rising to the size of both files; a progress that throws
// ends the read with its error.
TEST_F(ReadBase, ProgressIsToldAfterEachReadBuffer)
{
    std::string codes;
    for (int i = 0; codes.size() < 5'000'000; ++i)
        codes += static_cast<char>('a' + i % 26);
    rv::fixture::writeFile(first(), rv::fixture::scramble(codes, key)); // about 20 MB
    rv::fixture::writeFile(second(), rv::fixture::scramble("end", key));
    const std::uint64_t total = fs::file_size(first()) + fs::file_size(second());
    std::vector<std::uint64_t> told;
    const auto reading = std::this_thread::get_id();
    const std::u16string text = rv::readBase(key, [&](std::uint64_t done, std::uint64_t all) {
        EXPECT_EQ(all, total);
        EXPECT_EQ(std::this_thread::get_id(), reading);
        told.push_back(done);
    });
    EXPECT_EQ(text.size(), codes.size() + 3);
    ASSERT_GE(told.size(), 3u) << "a progress for each round of reads and one at the end";
    EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
    EXPECT_GT(told.front(), 0u);
    EXPECT_LT(told.front(), total);
    EXPECT_EQ(told.back(), total);

    struct Stop
    {
    };
    int calls = 0;
    EXPECT_THROW(rv::readBase(key,
                              [&](std::uint64_t, std::uint64_t) {
                                  if (++calls == 2)
                                      throw Stop();
                              }),
                 Stop);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(rv::readBase(key), text); // nothing was left open or half-done
}

// Memory that runs out at any allocation of the read, on whichever thread
// makes it, ends the read with std::bad_alloc, or where the reader makes do
// without (a thread that could not be started), gives the list all the same.
TEST_F(ReadBase, OutOfMemoryOnAnyThreadEndsTheReadWithBadAlloc)
{
    std::string codes;
    for (int i = 0; codes.size() < 1'500'000; ++i)
        codes += static_cast<char>(i % 3 == 0 ? '\n' : 'a' + i % 26);
    rv::fixture::writeFile(first(), rv::fixture::scramble(codes, key)); // about 6 MB
    rv::fixture::writeFile(second(), rv::fixture::scramble("end", key));
    const rv::ListText whole = rv::readList(key);
    const auto same = [&](const rv::ListText &list) {
        return list.codes.size() == whole.codes.size() &&
               std::equal(list.codes.data(), list.codes.data() + list.codes.size(),
                          whole.codes.data()) &&
               list.breaks == whole.breaks;
    };
    std::size_t failures = 0;
    for (std::size_t n = 0;; ++n) {
        ASSERT_LT(n, 10'000u) << "the read never got through";
        try {
            const rv::fixture::FailingAllocation failing(n);
            const rv::ListText list = rv::readList(key);
            EXPECT_TRUE(same(list)) << "at allocation " << n;
            if (!failing.failed())
                break;
        } catch (const std::bad_alloc &) {
            ++failures;
        }
    }
    EXPECT_GT(failures, 0u);
    EXPECT_TRUE(same(rv::readList(key))) << "a failed read left something behind";
}

TEST_F(ReadBase, FaultPositionAcrossReadBuffers)
{
    // Larger than the reader's buffer, and split between threads where the
    // lines end with LFs; lines counted as the viewing box counts them.
    for (const std::string lineEnd : {"\r\n", "\r", "\n"}) {
        SCOPED_TRACE(rv::printableBytes(lineEnd));
        std::string contents;
        for (int i = 0; i < 2'500'000; ++i)
            contents += "70" + lineEnd;
        contents += "70x" + lineEnd;
        rv::fixture::writeFile(first(), contents);
        rv::fixture::writeFile(second(), "");
        const rv::BaseError error =
            expectError(std::errc::invalid_argument, rv::firstBaseFile, first());
        ASSERT_TRUE(error.position());
        EXPECT_EQ(*error.position(), (rv::DataPosition{2'500'001, 1, "70x"}));
    }
}

TEST_F(ReadBase, MissingFiles)
{
    expectError(std::errc::no_such_file_or_directory, rv::firstBaseFile, first());
    rv::fixture::writeFile(first(), "70");
    // The first file was read and closed; nothing comes back.
    const rv::BaseError error =
        expectError(std::errc::no_such_file_or_directory, rv::secondBaseFile, second());
    EXPECT_FALSE(error.position());
    fs::remove_all(driveC_);
    expectError(std::errc::no_such_file_or_directory, rv::firstBaseFile, first());
}

TEST_F(ReadBase, FolderWhereAFileShouldBe)
{
    fs::create_directories(first());
    const rv::BaseError error = expectError(std::errc::is_a_directory, rv::firstBaseFile, first());
    EXPECT_EQ(error.kind(), rv::FileKind::Folder);
}

TEST_F(ReadBase, NoReadPermission)
{
    rv::fixture::writeBase(driveC_, u"a", u"b", key);
    fs::permissions(second(), fs::perms::none);
    if (::geteuid() != 0) {
        expectError(std::errc::permission_denied, rv::secondBaseFile, second());
        return;
    }
    // Root reads every file, so the reading is done as nobody, in a child.
    EXPECT_EXIT(
        {
            if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                std::_Exit(100);
            try {
                rv::readBase(key);
                std::_Exit(0);
            } catch (const rv::BaseError &error) {
                std::fprintf(stderr, "%s\n", error.what());
                std::_Exit(error.code() == std::errc::permission_denied ? 13 : 101);
            }
        },
        ::testing::ExitedWithCode(13), "C:\\\\Varnoquist\\\\tix\\.lxz");
}

TEST_F(ReadBase, DataFaultNamesFileAndPlace)
{
    rv::fixture::writeFile(first(), "70\r\n");
    rv::fixture::writeFile(second(), "70\r\n70\r\n  4294967296\r\n");
    const rv::BaseError error =
        expectError(std::errc::result_out_of_range, rv::secondBaseFile, second());
    ASSERT_TRUE(error.position());
    EXPECT_EQ(*error.position(), (rv::DataPosition{3, 3, "4294967296"}));
    const std::string what = error.what();
    for (const std::string &part :
         {std::string("C:\\Varnoquist\\tix.lxz"), second().string(), std::string("line 3"),
          std::string("column 3"), std::string("4294967296"), std::string("error 34")})
        EXPECT_NE(what.find(part), std::string::npos) << what << " lacks " << part;
}

TEST_F(ReadBase, FolderWhereTheSecondFileShouldBe)
{
    rv::fixture::writeFile(first(), "70");
    fs::create_directories(second());
    const rv::BaseError error =
        expectError(std::errc::is_a_directory, rv::secondBaseFile, second());
    EXPECT_EQ(error.kind(), rv::FileKind::Folder);
    EXPECT_NE(std::string(error.what()).find("is a folder, not a file"), std::string::npos)
        << error.what();
}

// Something other than a regular file where the first file should be. `make`
// puts it at `at` and returns a descriptor to keep open while the base is
// read (a pipe's writer, a listening socket), or -1.
struct SpecialCase
{
    const char *name;
    int (*make)(const fs::path &at, const fs::path &aside);
    std::optional<rv::FileKind> kind; // none: the file reads
    std::errc code;                   // when it does not
};

int makeFifo(const fs::path &at, const fs::path &)
{
    if (::mkfifo(at.c_str(), 0600) != 0)
        throw std::runtime_error("mkfifo");
    return -1;
}

// A pipe with a writer that never closes it and has filled it: a reader
// that opens it reads that, then waits for more for good.
int makeFifoWithWriter(const fs::path &at, const fs::path &aside)
{
    makeFifo(at, aside);
    const int writer = ::open(at.c_str(), O_RDWR | O_NONBLOCK);
    if (writer < 0)
        throw std::runtime_error("open of the pipe's writer");
    const std::string fields = "70\r\n70\r\n";
    while (::write(writer, fields.data(), fields.size()) > 0) {
    }
    return writer;
}

int makeLink(const fs::path &at, const fs::path &target)
{
    fs::create_symlink(target, at);
    return -1;
}

int makeLinkToNull(const fs::path &at, const fs::path &)
{
    return makeLink(at, "/dev/null");
}

// The kernel's log: reading it gives the messages so far, then waits.
int makeLinkToKernelLog(const fs::path &at, const fs::path &)
{
    return makeLink(at, "/dev/kmsg");
}

int makeSocket(const fs::path &at, const fs::path &)
{
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (listener < 0 || at.native().size() >= sizeof address.sun_path)
        throw std::runtime_error("socket");
    at.native().copy(address.sun_path, sizeof address.sun_path - 1);
    if (::bind(listener, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0 ||
        ::listen(listener, 1) != 0)
        throw std::runtime_error("bind");
    return listener;
}

int makeLinkToFile(const fs::path &at, const fs::path &aside)
{
    rv::fixture::writeFile(aside, rv::fixture::scramble(rv::fixture::toCp1251(u"ab"), key));
    return makeLink(at, aside);
}

int makeLinkToFolder(const fs::path &at, const fs::path &aside)
{
    fs::create_directories(aside);
    return makeLink(at, aside);
}

int makeDanglingLink(const fs::path &at, const fs::path &aside)
{
    return makeLink(at, aside);
}

// The memory of the process that reads it, seen as a regular file: a read
// at its start, where nothing is mapped, fails with an input/output error.
int makeLinkToUnreadableFile(const fs::path &at, const fs::path &)
{
    return makeLink(at, "/proc/self/mem");
}

const SpecialCase specialCases[] = {
    {"named pipe without a writer", makeFifo, rv::FileKind::Fifo, std::errc::not_supported},
    {"named pipe with a writer that never ends", makeFifoWithWriter, rv::FileKind::Fifo,
     std::errc::not_supported},
    {"link to a character device that reads empty", makeLinkToNull, rv::FileKind::CharacterDevice,
     std::errc::not_supported},
    {"link to a character device that never ends", makeLinkToKernelLog,
     rv::FileKind::CharacterDevice, std::errc::not_supported},
    {"socket", makeSocket, rv::FileKind::Socket, std::errc::not_supported},
    {"link to a folder", makeLinkToFolder, rv::FileKind::Folder, std::errc::is_a_directory},
    {"link to nothing", makeDanglingLink, std::nullopt, std::errc::no_such_file_or_directory},
    {"link to a regular file", makeLinkToFile, std::nullopt, {}},
    {"link to a file whose read fails", makeLinkToUnreadableFile, std::nullopt,
     std::errc::io_error},
};

class SpecialFile : public ReadBase, public ::testing::WithParamInterface<SpecialCase>
{
};

// Each row is read in a child process that an alarm ends after ten seconds,
// so that a reader that waits fails its row instead of hanging the test.
TEST_P(SpecialFile, IsReadOrRefusedWithoutWaiting)
{
    const SpecialCase &c = GetParam();
    if (c.make == makeLinkToKernelLog && !fs::exists("/dev/kmsg"))
        GTEST_SKIP() << "no /dev/kmsg here";
    const int keep = c.make(first(), driveC_ / "aside");
    rv::fixture::writeFile(second(), rv::fixture::scramble(rv::fixture::toCp1251(u"c"), key));
    EXPECT_EXIT(
        {
            ::alarm(10);
            try {
                const std::u16string text = rv::readBase(key);
                if (!c.kind && c.code == std::errc{} && text == u"abc")
                    std::_Exit(0);
                std::fprintf(stderr, "read %zu characters\n", text.size());
            } catch (const rv::BaseError &error) {
                std::fprintf(stderr, "%s\n", error.what());
                if (error.code() == std::make_error_code(c.code) && error.kind() == c.kind &&
                    error.windowsPath() == rv::firstBaseFile &&
                    error.hostPath() == first().string())
                    std::_Exit(0);
            }
            std::_Exit(1);
        },
        ::testing::ExitedWithCode(0), "");
    if (keep >= 0)
        ::close(keep);
}

INSTANTIATE_TEST_SUITE_P(Kinds, SpecialFile, ::testing::ValuesIn(specialCases),
                         rv::fixture::CaseName());

// Bytes this process has read from files so far, or nothing where the system
// does not count them.
std::optional<std::uint64_t> bytesRead()
{
    std::ifstream io("/proc/self/io");
    std::string name;
    std::uint64_t value = 0;
    while (io >> name >> value)
        if (name == "rchar:")
            return value;
    return std::nullopt;
}

TEST_F(ReadBase, TwoGigabyteDigitRunFailsFastWithOutOfRange)
{
    if (!bytesRead())
        GTEST_SKIP() << "the system does not count the bytes a process reads";
    // 128 MB of digits, then a hole to 2 GB that costs no disk: no reading may
    // get that far, since the one field overflows at its eleventh digit.
    constexpr std::uintmax_t size = std::uintmax_t{2} << 30;
    constexpr std::size_t digits = std::size_t{128} << 20;
    {
        const std::string run(std::size_t{1} << 20, '9');
        std::ofstream out(first(), std::ios::binary);
        for (std::size_t written = 0; written < digits; written += run.size())
            out.write(run.data(), static_cast<std::streamsize>(run.size()));
        ASSERT_TRUE(out.good());
    }
    fs::resize_file(first(), size);
    rv::fixture::writeFile(second(), "70");

    const std::uint64_t before = *bytesRead();
    const rv::BaseError error =
        expectError(std::errc::result_out_of_range, rv::firstBaseFile, first());
    const std::uint64_t read = *bytesRead() - before;
    ASSERT_TRUE(error.position());
    EXPECT_EQ(*error.position(), (rv::DataPosition{1, 1, "999999999999999999999999..."}));
    EXPECT_LT(read, digits) << "read on past the field that overflowed";
}

// A damaged file far larger than the machine's memory (a hole that costs no
// disk) fails on its own fault, not on room asked for ahead of reading it.
TEST_F(ReadBase, FileFarLargerThanMemoryFailsOnItsFault)
{
    rv::fixture::writeFile(first(), "70\r\n7x\r\n");
    fs::resize_file(first(), std::uintmax_t{1} << 38);
    rv::fixture::writeFile(second(), "70");
    const rv::BaseError error =
        expectError(std::errc::invalid_argument, rv::firstBaseFile, first());
    ASSERT_TRUE(error.position());
    EXPECT_EQ(*error.position(), (rv::DataPosition{2, 1, "7x"}));
}

// Runs `change` on its own thread once the reading is under way: when the
// reader first tells how far it has come (progress()), so that the change
// lands in the middle of the reading, while the reads after it go on, not
// before it. `change` is given how far the reading had come.
class WhileRead
{
public:
    explicit WhileRead(std::function<void(std::uint64_t)> change)
        : thread_([this, change = std::move(change)](std::stop_token stop) {
              std::unique_lock lock(mutex_);
              if (!wake_.wait_for(lock, stop, std::chrono::seconds(10),
                                  [this] { return done_ > 0; }))
                  return;
              const std::uint64_t done = done_;
              lock.unlock();
              change(done);
              changed_ = true;
          })
    {}

    // The progress to read with.
    rv::ReadProgress progress()
    {
        return [this](std::uint64_t done, std::uint64_t) {
            const std::lock_guard lock(mutex_);
            if (done_ == 0 && done > 0) {
                done_ = done;
                wake_.notify_one();
            }
        };
    }

    // Waits for the change, if it is under way, and says whether it was made.
    bool changed()
    {
        thread_.request_stop();
        thread_.join();
        return changed_;
    }

private:
    std::mutex mutex_;
    std::condition_variable_any wake_;
    std::uint64_t done_ = 0;
    std::atomic<bool> changed_ = false;
    std::jthread thread_; // last, so that it starts once the rest exists
};

// A list whose every field is three digits and CR LF, so that a file cut at a
// multiple of five bytes ends on a whole field.
std::u16string cyrillicList(std::size_t length, std::size_t shift = 0)
{
    std::u16string text(length, u' ');
    for (std::size_t i = 0; i < length; ++i)
        text[i] = static_cast<char16_t>(u'\u0410' + (i + shift) % 64);
    return text;
}

// What a file read while it changed may give: the characters of some prefix
// of `whole`, at least `atLeast` of them; a field cut by the change may leave
// its last character wrong, but nothing before it.
void expectPrefix(const std::u16string &text, const std::u16string &whole, std::size_t atLeast)
{
    ASSERT_GE(text.size(), atLeast);
    ASSERT_LE(text.size(), whole.size());
    const std::size_t sure = text.size() - 1;
    EXPECT_EQ(text.compare(0, sure, whole, 0, sure), 0) << "the text is no prefix of the file's";
}

TEST_F(ReadBase, FileThatShrinksWhileItIsRead)
{
    const std::u16string whole = cyrillicList(4'000'000);
    const std::string contents = rv::fixture::scramble(rv::fixture::toCp1251(whole), key);
    rv::fixture::writeFile(second(), "");
    // Cut to half of what was read so far: what was read stays read, then the
    // file ends. Never a fault or a crash. A reader that reads the whole file
    // at once is only ever cut after it, so a few attempts; when none cuts
    // the reading short, the test has seen nothing of what it is for.
    bool midFile = false;
    for (int attempt = 0; attempt < 5 && !midFile; ++attempt) {
        rv::fixture::writeFile(first(), contents);
        std::atomic<std::uint64_t> cutAt = contents.size();
        WhileRead cut([&](std::uint64_t done) {
            cutAt = done / 2 / 5 * 5;
            fs::resize_file(first(), cutAt);
        });
        const std::u16string text = rv::readBase(key, cut.progress());
        EXPECT_TRUE(cut.changed());
        expectPrefix(text, whole, cutAt / 5);
        midFile = text.size() < whole.size();
    }
    if (!midFile)
        GTEST_SKIP() << "each of 5 reads ended before the file was cut: no read landed mid-file";
}

TEST_F(ReadBase, FileThatGrowsWhileItIsRead)
{
    const std::u16string start = cyrillicList(4'000'000);
    const std::u16string added = cyrillicList(1'000'000, start.size());
    const std::string startContents = rv::fixture::scramble(rv::fixture::toCp1251(start), key);
    const std::string addedContents = rv::fixture::scramble(rv::fixture::toCp1251(added), key);
    rv::fixture::writeFile(second(), "");
    // What was added before the reading reached the end is read with the rest.
    // A reader that reads the whole file at once only ever grows after it, so
    // a few attempts, as for the shrinking file.
    bool midFile = false;
    for (int attempt = 0; attempt < 5 && !midFile; ++attempt) {
        rv::fixture::writeFile(first(), startContents);
        WhileRead grow([&](std::uint64_t) {
            std::ofstream out(first(), std::ios::binary | std::ios::app);
            out.write(addedContents.data(), static_cast<std::streamsize>(addedContents.size()));
        });
        const std::u16string text = rv::readBase(key, grow.progress());
        EXPECT_TRUE(grow.changed());
        expectPrefix(text, start + added, start.size());
        midFile = text.size() > start.size();
    }
    if (!midFile)
        GTEST_SKIP() << "each of 5 reads ended before the file grew: no read landed mid-file";
}

// The list as the box takes it is the text, folded and indexed, across the
// read buffers and the two files (a CR at the end of the first and a LF at
// the start of the second are one break).
TEST_F(ReadBase, ListIsTheTextFoldedAndIndexed)
{
    std::u16string first;
    for (int i = 0; first.size() < 3'000'000; ++i)
        first += i % 3 == 0 ? u"\u0418\u0432\r\n" : i % 3 == 1 ? u"ab\r" : u"c\n";
    first += u"end\r";
    const std::u16string second = u"\nnext\r\n";
    rv::fixture::writeBase(driveC_, first, second, key);

    const Folded expected = foldAsTheBoxDoes(rv::readBase(key));
    const Folded got = widen(rv::readList(key));
    expectSameFolded(got, expected);
    EXPECT_TRUE(got.text.ends_with(u"end\nnext\n"));
}

TEST_F(ReadBase, MillionLineBase)
{
    // A million players, "NNNNNNN Иван N" and CR LF, six in ten in the first file.
    const auto line = [](int number) {
        const std::string digits = std::to_string(number);
        std::u16string text(digits.begin(), digits.end());
        text += u" \u0418\u0432\u0430\u043D ";
        text += static_cast<char16_t>(u'0' + number % 10);
        text += u"\r\n";
        return text;
    };
    std::u16string first;
    std::u16string second;
    for (int number = 1; number <= 1'000'000; ++number)
        (number <= 600'000 ? first : second) += line(number);
    rv::fixture::writeBase(driveC_, first, second, key);

    const std::u16string text = rv::readBase(key);
    ASSERT_EQ(text.size(), first.size() + second.size());
    EXPECT_TRUE(text.starts_with(line(1)));
    EXPECT_EQ(text.substr(first.size() - line(600'000).size(), line(600'000).size() + 8),
              line(600'000) + u"600001 \u0418");
    EXPECT_TRUE(text.ends_with(line(999'999) + line(1'000'000)));
    EXPECT_EQ(text.compare(0, first.size(), first), 0);
    EXPECT_EQ(text.compare(first.size(), second.size(), second), 0);
}

// Without a folder named for drive C:, the base is read from the first of
// WSL's and Wine's drives C: that holds its first file, both files from the
// same one; a base at none of them names each place looked at.
TEST(ReadBaseOnWine, ReadsFromTheFirstDriveCThatHoldsTheBase)
{
    const std::string wsl = rv::hostPath(rv::firstBaseFile, "/mnt/c");
    if (fs::exists(wsl))
        GTEST_SKIP() << "a base on WSL's drive C: comes first: " << wsl;
    const fs::path home =
        fs::temp_directory_path() / ("ratingview-wine-test-" + std::to_string(::getpid()));
    fs::remove_all(home);
    fs::create_directories(home);
    rv::fixture::ScopedDriveC setting;
    setting.set(nullptr);
    rv::fixture::ScopedVariable prefix("WINEPREFIX");
    prefix.set(nullptr);
    rv::fixture::ScopedVariable homeSetting("HOME");
    homeSetting.set(home.c_str());
    using Source = rv::DriveCPlace::Source;
    const rv::DriveCPlace wslPlace{Source::Wsl, "/mnt/c"};
    const rv::DriveCPlace wine{Source::WineHome, (home / ".wine/drive_c").string()};
    const rv::DriveCPlace session{Source::WinePrefix, (home / "games/drive_c").string()};
    const auto failure = [] {
        try {
            rv::readBase(key);
        } catch (const rv::BaseError &error) {
            EXPECT_EQ(error.code(), std::errc::no_such_file_or_directory) << error.what();
            return error;
        }
        ADD_FAILURE() << "the base was read";
        return rv::BaseError({}, "", "", {});
    };

    const rv::BaseError none = failure();
    EXPECT_EQ(none.windowsPath(), rv::firstBaseFile);
    EXPECT_EQ(none.hostPath(), wsl);
    EXPECT_FALSE(none.driveC().found);
    EXPECT_EQ(none.driveC().looked, (std::vector{wslPlace, wine}));

    rv::fixture::writeBase(wine.folder, u"wine ", u"own", key);
    EXPECT_EQ(rv::readBase(key), u"wine own");

    // The session's prefix comes first; without its second file, that file is
    // missing there, and Wine's own base is not mixed in.
    prefix.set((home / "games").c_str());
    rv::fixture::writeBase(session.folder, u"prefix ", u"second", key);
    EXPECT_EQ(rv::readBase(key), u"prefix second");
    fs::remove(rv::fixture::onDriveC(session.folder, rv::secondBaseFile));
    const rv::BaseError second = failure();
    EXPECT_EQ(second.windowsPath(), rv::secondBaseFile);
    EXPECT_EQ(second.hostPath(),
              rv::fixture::onDriveC(session.folder, rv::secondBaseFile).string());
    EXPECT_TRUE(second.driveC().found);
    EXPECT_EQ(second.driveC().looked, (std::vector{wslPlace, session}));
    fs::remove_all(home);
}

} // namespace
