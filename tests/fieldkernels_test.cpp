// The kernels of the decoder's fast method called directly: each one this
// processor runs must stop where the portable one stops, with the same codes
// and the same run, and write only within the room its contract names.
#include "common_fields.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

using rv::fields::Kernel;

struct Result
{
    std::ptrdiff_t stop;
    std::vector<unsigned char> codes;
    rv::fields::Run run;
};

constexpr unsigned char untouched = 0xA5;

// Decodes `bytes` from its start with `kernel`, in room of exactly
// size / 2 codes followed by guard bytes, and expects the guard untouched.
Result decodeWith(Kernel kernel, const std::string &bytes)
{
    const Kernel before = rv::fields::useKernel(kernel);
    const auto *const begin = reinterpret_cast<const unsigned char *>(bytes.data());
    const std::size_t room = bytes.size() / 2;
    std::vector<unsigned char> out(room + 64, untouched);
    unsigned char *o = out.data();
    Result result{0, {}, {}};
    const unsigned char *const stop =
        rv::fields::decodeCommonFields(begin, begin + bytes.size(), o, 7, result.run);
    rv::fields::useKernel(before);
    result.stop = stop - begin;
    result.codes.assign(out.data(), o);
    for (std::size_t i = room; i < out.size(); ++i)
        EXPECT_EQ(out[i], untouched)
            << rv::fields::kernelName(kernel) << ": wrote past the room at " << i - room;
    // Pointers into the bytes, as offsets, so that runs compare across calls.
    if (result.run.lastBreak)
        result.run.lastBreak =
            reinterpret_cast<const unsigned char *>(result.run.lastBreak - begin);
    return result;
}

void expectAsPortable(const std::string &bytes)
{
    const Result expected = decodeWith(Kernel::Portable, bytes);
    for (const Kernel kernel : rv::fields::kernelsHere()) {
        SCOPED_TRACE(rv::fields::kernelName(kernel));
        const Result got = decodeWith(kernel, bytes);
        EXPECT_EQ(got.stop, expected.stop);
        EXPECT_EQ(got.codes, expected.codes);
        EXPECT_EQ(got.run.fields, expected.run.fields);
        EXPECT_EQ(got.run.lineEnds, expected.run.lineEnds);
        EXPECT_EQ(got.run.lastBreak, expected.run.lastBreak);
        EXPECT_EQ(got.run.afterComma, expected.run.afterComma);
        EXPECT_EQ(got.run.afterCarriageReturn, expected.run.afterCarriageReturn);
    }
}

// Runs of fields as dense as fields come (one digit, one blank: the most
// codes the room must hold), and of the usual kind, each cut at every length
// up to 300 bytes, so that the run ends at every place in a block.
TEST(FieldKernels, StopAndRunAsPortableAtEveryLength)
{
    const std::string_view patterns[] = {"7 ", "70\r\n", "101\r\n7\n70\r", "7\r\n\r\n\r101  "};
    for (const std::string_view pattern : patterns) {
        std::string bytes;
        while (bytes.size() < 300)
            bytes += pattern;
        for (std::size_t size = 0; size <= 300; ++size) {
            SCOPED_TRACE(std::string(pattern) + ", " + std::to_string(size) + " bytes");
            expectAsPortable(bytes.substr(0, size));
            if (::testing::Test::HasFailure())
                return;
        }
    }
}

// Random bytes of the kinds a base holds, now and then one that stops a run.
TEST(FieldKernels, StopAndRunAsPortableOnRandomRuns)
{
    const std::string_view common[] = {"7", "70", "101", "255", "\r\n", " ", "\r", "\n", "\t"};
    const std::string_view rare[] = {"256", "1000", ",", ",,", "-", "x", "999", "              "};
    std::mt19937 random(64);
    for (int round = 0; round < 3000; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::string bytes = "70";
        const std::size_t size = random() % 600;
        while (bytes.size() < size)
            bytes += random() % 100 == 0 ? rare[random() % std::size(rare)]
                                         : common[random() % std::size(common)];
        expectAsPortable(bytes);
        if (::testing::Test::HasFailure())
            return;
    }
}

} // namespace
