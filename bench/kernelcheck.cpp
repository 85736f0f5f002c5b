// Checks on the benchmarks' own bases that the kernels of the decoder's fast
// method agree byte for byte: every one this processor runs reads each base
// file as the serial method does, and the whole base as the program reads it,
// and takes each file's run of common fields as the portable kernel does. Run
// with --bases=FOLDER, a folder of drive-C folders named by their line count
// (as scripts/bench writes them with makebase); ctest runs it on the smallest.
#include "basewriter.h"
#include "benchbases.h"
#include "common_fields.h"
#include "ratingview/base/decoder.h"
#include "ratingview/base/reader.h"
#include "ratingview/config.h"
#include "support/decoding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int key = rv::builtInKey;

fs::path basesFolder;

std::string slurp(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Equal, or where the first difference lies: the texts run to megabytes.
template <class Text>
::testing::AssertionResult sameBytes(const Text &got, const Text &expected)
{
    if (got == expected)
        return ::testing::AssertionSuccess();
    const std::size_t common = std::min(got.size(), expected.size());
    const auto at = static_cast<std::size_t>(
        std::mismatch(got.begin(), got.begin() + static_cast<std::ptrdiff_t>(common),
                      expected.begin())
            .first -
        got.begin());
    return ::testing::AssertionFailure()
           << got.size() << " units against " << expected.size() << ", first different at " << at;
}

// The text of a base file decoded whole by `method`, which must find no fault.
std::u16string decodeFile(std::string_view bytes, rv::DecodeMethod method)
{
    rv::fixture::Decoded decoded =
        rv::fixture::decode(bytes, key, rv::fixture::Feed::Whole, method);
    EXPECT_FALSE(decoded.fault.has_value());
    return std::move(decoded.text);
}

const std::string_view baseFiles[] = {rv::firstBaseFile, rv::secondBaseFile};

TEST(BenchBases, EachKernelReadsThemAsSerial)
{
    for (const auto &[lines, driveC] : rv::bench::basesIn(basesFolder)) {
        SCOPED_TRACE(std::to_string(lines) + " lines");
        std::u16string wholeBase;
        for (const std::string_view file : baseFiles) {
            SCOPED_TRACE(file);
            const std::string bytes = slurp(rv::fixture::onDriveC(driveC, file));
            const std::u16string serial = decodeFile(bytes, rv::DecodeMethod::Serial);
            for (const rv::fields::Kernel kernel : rv::fields::kernelsHere()) {
                SCOPED_TRACE(rv::fields::kernelName(kernel));
                const rv::fixture::ScopedKernel use(kernel);
                EXPECT_TRUE(sameBytes(decodeFile(bytes, rv::DecodeMethod::Fast), serial));
            }
            wholeBase += serial;
        }
        // Both files as the program opens them: in pieces, on several threads.
        rv::fixture::ScopedDriveC driveCSetting;
        driveCSetting.set(driveC);
        for (const rv::fields::Kernel kernel : rv::fields::kernelsHere()) {
            SCOPED_TRACE(rv::fields::kernelName(kernel));
            const rv::fixture::ScopedKernel use(kernel);
            EXPECT_TRUE(sameBytes(rv::readBase(key), wholeBase));
        }
    }
}

// A kernel's run from the first field of a file to where it stops, with the
// pointers as offsets into the file.
struct Taken
{
    std::vector<unsigned char> codes;
    std::ptrdiff_t stop;
    std::size_t fields, lineEnds;
    std::ptrdiff_t lastBreak;
    bool afterComma, afterCarriageReturn;
};

Taken take(std::string_view bytes, rv::fields::Kernel kernel)
{
    const auto *const begin = reinterpret_cast<const unsigned char *>(bytes.data());
    const auto *const end = begin + bytes.size();
    const unsigned char *p = begin;
    while (p < end && !rv::fields::isDigit(*p))
        ++p;
    std::vector<unsigned char> codes(bytes.size() / 2 + 1);
    unsigned char *out = codes.data();
    rv::fields::Run run;
    const rv::fixture::ScopedKernel use(kernel);
    const unsigned char *const stop =
        rv::fields::decodeCommonFields(p, end, out, static_cast<unsigned>(key), run);
    codes.resize(static_cast<std::size_t>(out - codes.data()));
    return {std::move(codes),
            stop - begin,
            run.fields,
            run.lineEnds,
            run.lastBreak ? run.lastBreak - begin : -1,
            run.afterComma,
            run.afterCarriageReturn};
}

TEST(BenchBases, EachKernelTakesTheirRunsAsPortable)
{
    for (const auto &[lines, driveC] : rv::bench::basesIn(basesFolder)) {
        SCOPED_TRACE(std::to_string(lines) + " lines");
        for (const std::string_view file : baseFiles) {
            SCOPED_TRACE(file);
            const std::string bytes = slurp(rv::fixture::onDriveC(driveC, file));
            const Taken portable = take(bytes, rv::fields::Kernel::Portable);
            // The run goes through the whole file: a base of the usual kind.
            EXPECT_GT(portable.stop, static_cast<std::ptrdiff_t>(bytes.size()) - 72);
            for (const rv::fields::Kernel kernel : rv::fields::kernelsHere()) {
                SCOPED_TRACE(rv::fields::kernelName(kernel));
                const Taken got = take(bytes, kernel);
                EXPECT_TRUE(sameBytes(got.codes, portable.codes));
                EXPECT_EQ(got.stop, portable.stop);
                EXPECT_EQ(got.fields, portable.fields);
                EXPECT_EQ(got.lineEnds, portable.lineEnds);
                EXPECT_EQ(got.lastBreak, portable.lastBreak);
                EXPECT_EQ(got.afterComma, portable.afterComma);
                EXPECT_EQ(got.afterCarriageReturn, portable.afterCarriageReturn);
            }
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg.starts_with("--bases="))
            basesFolder = arg.substr(8);
    }
    if (basesFolder.empty() || !fs::is_directory(basesFolder) ||
        rv::bench::basesIn(basesFolder).empty()) {
        std::fprintf(stderr, "usage: kernelcheck --bases=FOLDER [googletest options]\n");
        return 2;
    }
    return RUN_ALL_TESTS();
}
