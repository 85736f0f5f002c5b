// The decoder on small bases: good and bad fields by every method and feed,
// the fast method with each kernel against the serial one at every place in
// a block and on random bases, and every key and code read back.

#include "ratingview/base/decoder.h"

#include "basewriter.h"
#include "common_fields.h"
#include "ratingview/platform/cp1251.h"
#include "support/casename.h"
#include "support/decoding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

using rv::fixture::Separator;
using namespace std::string_view_literals;

namespace {

using rv::fixture::decode;
using rv::fixture::Decoded;
using rv::fixture::decodeEveryWay;
using rv::fixture::decodeInPieces;
using rv::fixture::expectFastAsSerialEverywhereInABlock;
using rv::fixture::expectSameReading;
using rv::fixture::Feed;
using rv::fixture::key;
using rv::fixture::methods;
using rv::fixture::PrintTo;
using rv::fixture::ScopedKernel;
using rv::fixture::shifted;

// Codes XOR 7: 'A' 65 -> 70, 'b' 98 -> 101, CR 13 -> 10, LF 10 -> 13, 0xC0 (А) -> 199.
struct GoodCase
{
    const char *name;
    // A plain C string, so a row's contents end at their first NUL; the rows with a NUL byte stand
    // in the tables below whose contents are string views.
    const char *contents;
    // Owns its length, so that a text with U+0000 in it is compared whole.
    std::u16string expected;
};

// With the key 7, "7,248" gives codes 7 XOR 7 = 0 and 248 XOR 7 = 255, and "159" gives 0x98. The
// row for code 0 passes the length 2 because its text begins with a NUL, where a text taken from
// the bare literal would end at once.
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

// Empty, but a type of its own: gtest ties a table to a suite by this name, and each TEST_P on it
// runs once for every row.
class DecodeGood : public ::testing::TestWithParam<GoodCase>
{
};

TEST_P(DecodeGood, WholeAndSplitGiveTheText)
{
    const GoodCase &c = GetParam();
    decodeEveryWay(c.contents, [&](const Decoded &result) {
        // The streamed part is evaluated only when the expectation fails, which is when there is a
        // fault to read. EXPECT lets the text below be compared even then, showing how far the
        // decoding came.
        EXPECT_FALSE(result.fault.has_value()) << result.fault->position.found;
        EXPECT_EQ(result.text, c.expected);
    });
}

TEST_P(DecodeGood, FastAsSerialEverywhereInABlock)
{
    // Passes no expected text: this holds the fast method to the serial one, while the test above
    // ties the results to the table.
    expectFastAsSerialEverywhereInABlock(GetParam().contents);
}

INSTANTIATE_TEST_SUITE_P(Fields, DecodeGood, ::testing::ValuesIn(goodCases),
                         rv::fixture::CaseName());

struct BadCase
{
    const char *name;
    // Carries its length, so the row written with the sv suffix keeps its NUL byte.
    std::string_view contents;
    std::errc code;
    std::uint64_t line;
    std::uint64_t column;
    // The field as the fault quotes it: a byte such as NUL or 0xEF is spelled as a \x escape, and
    // a long digit run is cut and ended with three dots.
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
        // ASSERT leaves only this lambda, before the fault is dereferenced; decodeEveryWay() is
        // not cut short by that return.
        ASSERT_TRUE(result.fault.has_value());
        EXPECT_EQ(result.fault->code, c.code);
        // The extra parentheses keep the commas of the braced value from splitting the macro's
        // arguments.
        EXPECT_EQ(result.fault->position, (rv::DataPosition{c.line, c.column, c.found}));
        // A fault does not discard what was decoded: "70\r\n7a0" still gives the "A" before it.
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
    // No expected result beside it: the serial method's reading of the same bytes is what each
    // kernel must give.
    std::string_view contents;
};

// The numeric rows sit around the byte limit before and after the XOR: 248 gives 255 and 249 gives
// 254, both codes, while 256 gives 263 and 263 gives 256, both too large.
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
        // Blanks after the last field add nothing to the text, so they only move the row away from
        // the end, by 0 to 99 bytes, more than one block of 64.
        text.append(tail, ' ');
        const Decoded serial = decode(text, key, Feed::Whole, rv::DecodeMethod::Serial);
        for (const rv::fields::Kernel kernel : rv::fields::kernelsHere()) {
            SCOPED_TRACE(rv::fields::kernelName(kernel));
            // Named, so that it lives until the end of this turn; an unnamed one would be gone
            // before the decode below.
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
    // The order matters: the first three entries are the CR LF ones, and the draw below takes only
    // those seven times in eight.
    const std::string_view tokens[] = {"\r\n", "\r\n", "\r\n", " ", "\t", "\r", "\n", ","};
    // The NUL needs its sv suffix; as a plain literal it would become an empty view.
    const std::string_view rare[] = {"1000", "256", "999", "-7", "+7", "x", ",", ",,", "\0"sv};
    // The seed is fixed, but the piece argument below draws from the same generator once a kernel,
    // so the bases after the first round depend on how many kernels this processor runs. Repeat a
    // failing round with the same set.
    std::mt19937 random(1251);
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::string text;
        // A lower bound, from 0 to 2999: the last field and its separator may run past it, and 0
        // gives an empty base.
        const std::size_t size = random() % 3000;
        while (text.size() < size) {
            if (random() % 200 == 0) {
                text += rare[random() % std::size(rare)];
            } else {
                // Below 128 three times in four, otherwise below 256. XOR with 7 changes only the
                // low three bits, so each of these numbers is a good code, and faults come from
                // the rare tokens or from a comma left without a field.
                text += std::to_string(random() % (random() % 4 == 0 ? 256 : 128));
            }
            text += tokens[random() % (random() % 8 == 0 ? std::size(tokens) : 3)];
        }
        const Decoded serial = decode(text, key, Feed::Whole, rv::DecodeMethod::Serial);
        for (const rv::fields::Kernel kernel : rv::fields::kernelsHere()) {
            SCOPED_TRACE(rv::fields::kernelName(kernel));
            const ScopedKernel use(kernel);
            expectSameReading(decode(text, key, Feed::Whole, rv::DecodeMethod::Fast), serial);
            // The 1 + keeps the argument between 1 and 700, so it cannot be zero.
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
    // SSE2 belongs to every x86-64 processor, so this asks for no processor check.
    EXPECT_TRUE(has(rv::fields::Kernel::Sse2));
    // The builtin returns an int that may be any nonzero value, hence the comparison with 0 before
    // it meets a bool. Equality checks both ways: a kernel missing where it could run fails, and
    // so does one listed where it could not.
    EXPECT_EQ(has(rv::fields::Kernel::Ssse3), __builtin_cpu_supports("ssse3") != 0);
    EXPECT_EQ(has(rv::fields::Kernel::Avx2),
              __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi2"));
    EXPECT_EQ(has(rv::fields::Kernel::Avx512), __builtin_cpu_supports("avx512bw") &&
                                                   __builtin_cpu_supports("avx512vbmi") &&
                                                   __builtin_cpu_supports("avx512vbmi2"));
#else
    // Reached after the portable kernel was checked, so that expectation counts here too.
    GTEST_SKIP() << "no vector kernel for this processor";
#endif
}

TEST(Decode, EveryKeyAndEveryCodeRoundTrips)
{
    std::string codes;
    // An int counter, since one of a byte's width could not reach 256 and the loop would not end.
    for (int code = 0; code < 256; ++code)
        codes += static_cast<char>(code);
    std::u16string expected;
    // Where char is signed, code 0xC0 is held as -64; the cast makes it 192 again.
    for (const char code : codes)
        expected += rv::fromCp1251(static_cast<unsigned char>(code));
    // A key up to 9 changes only the low four bits of a code, so the scrambled numbers stay within
    // 0 to 255: 255 XOR 9 is 246. Key 0 leaves the codes as they are.
    for (int k = 0; k <= 9; ++k) {
        SCOPED_TRACE(k);
        for (Separator separator : {Separator::CrLfLines, Separator::Commas, Separator::Mixed}) {
            for (rv::DecodeMethod method : methods) {
                const Decoded result =
                    decode(rv::fixture::scramble(codes, k, separator), k, Feed::Whole, method);
                // Not in a lambda, so the first fault ends the whole test, with the remaining keys
                // untried.
                ASSERT_FALSE(result.fault.has_value());
                EXPECT_EQ(result.text, expected);
            }
        }
    }
}

} // namespace
