// Decoding and find-next over made-up bases. Run with --bases=FOLDER, a folder
// that holds one drive-C folder per list size, named by its line count (as
// scripts/bench writes them with makebase).
#include "basewriter.h"
#include "benchbases.h"
#include "common_fields.h"
#include "ratingview/base/decoder.h"
#include "ratingview/base/reader.h"
#include "ratingview/config.h"
#include "ratingview/search/find.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int key = rv::builtInKey;

std::string slurp(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The bytes of both base files on drive C: what a whole read takes in.
std::size_t baseBytes(const fs::path &driveC)
{
    return fs::file_size(rv::fixture::onDriveC(driveC, rv::firstBaseFile)) +
           fs::file_size(rv::fixture::onDriveC(driveC, rv::secondBaseFile));
}

void readBase(benchmark::State &state, const fs::path &driveC)
{
    rv::fixture::ScopedDriveC driveCSetting;
    driveCSetting.set(driveC);
    const std::size_t bytes = baseBytes(driveC);
    for (auto _ : state) {
        std::u16string text = rv::readBase(key);
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}

// Both files read and decoded into the list as the window keeps it: one code a
// character, line breaks folded, lines indexed.
void readList(benchmark::State &state, const fs::path &driveC)
{
    rv::fixture::ScopedDriveC driveCSetting;
    driveCSetting.set(driveC);
    const std::size_t bytes = baseBytes(driveC);
    for (auto _ : state) {
        rv::ListText list = rv::readList(key);
        benchmark::DoNotOptimize(list.codes.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}

// The decoder alone over bytes already in memory, the fast way and byte by byte.
void decodeInMemory(benchmark::State &state, const fs::path &driveC, rv::DecodeMethod method)
{
    const std::string first = slurp(rv::fixture::onDriveC(driveC, rv::firstBaseFile));
    for (auto _ : state) {
        std::u16string text;
        rv::FieldDecoder decoder(key, method);
        decoder.decode(first, text);
        decoder.finish(text);
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(first.size()));
}

// The kernel of the fast method alone, each one this processor runs, over the
// first file already in memory: the codes of its fields, no list around them.
void decodeKernel(benchmark::State &state, const fs::path &driveC, rv::fields::Kernel kernel)
{
    const std::string first = slurp(rv::fixture::onDriveC(driveC, rv::firstBaseFile));
    const auto *const begin = reinterpret_cast<const unsigned char *>(first.data());
    std::vector<unsigned char> codes(first.size() / 2 + 1);
    const rv::fields::Kernel before = rv::fields::useKernel(kernel);
    for (auto _ : state) {
        // Blanks first, which the kernel leaves to the state machine.
        const unsigned char *p = begin;
        while (p < begin + first.size() && !rv::fields::isDigit(*p))
            ++p;
        unsigned char *out = codes.data();
        rv::fields::Run run;
        benchmark::DoNotOptimize(rv::fields::decodeCommonFields(p, begin + first.size(), out,
                                                                static_cast<unsigned>(key), run));
        benchmark::DoNotOptimize(codes.data());
    }
    rv::fields::useKernel(before);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(first.size()));
}

// A press of "Searsh" whose next match lies a few lines on: searches from the
// middle of the list for a text that first occurs again about five lines later.
void findFewLinesOn(benchmark::State &state, const fs::path &driveC)
{
    rv::fixture::ScopedDriveC driveCSetting;
    driveCSetting.set(driveC);
    const std::u16string text = rv::readBase(key);
    const std::int64_t start = static_cast<std::int64_t>(text.size() / 2);
    // The line number five lines on is unique and lies just there.
    const std::size_t lineStart = text.find(u"\r\n", static_cast<std::size_t>(start)) + 2;
    const std::size_t target = lineStart + 5 * (text.find(u"\r\n", lineStart) + 2 - lineStart);
    const std::u16string needle = text.substr(target, 7);
    for (auto _ : state)
        benchmark::DoNotOptimize(rv::findNext(text, needle, start));
}

// A press that scans the whole list and finds nothing.
void findNothing(benchmark::State &state, const fs::path &driveC)
{
    rv::fixture::ScopedDriveC driveCSetting;
    driveCSetting.set(driveC);
    const std::u16string text = rv::readBase(key);
    const std::u16string needle = u"Zzyzx";
    for (auto _ : state)
        benchmark::DoNotOptimize(rv::findNext(text, needle, 1));
    state.SetBytesProcessed(state.iterations() *
                            static_cast<std::int64_t>(text.size() * sizeof(char16_t)));
}

} // namespace

int main(int argc, char **argv)
{
    fs::path bases;
    std::vector<char *> rest;
    for (int i = 0; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg.starts_with("--bases="))
            bases = arg.substr(8);
        else
            rest.push_back(argv[i]);
    }
    if (bases.empty() || !fs::is_directory(bases)) {
        std::fprintf(stderr, "usage: decode_bench --bases=FOLDER [benchmark options]\n");
        return 2;
    }
    for (const auto &[lines, driveC] : rv::bench::basesIn(bases)) {
        const std::string n = std::to_string(lines);
        benchmark::RegisterBenchmark(("readBase/" + n).c_str(), readBase, driveC)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark(("readList/" + n).c_str(), readList, driveC)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark(("decodeFast/" + n).c_str(), decodeInMemory, driveC,
                                     rv::DecodeMethod::Fast)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark(("decodeSerial/" + n).c_str(), decodeInMemory, driveC,
                                     rv::DecodeMethod::Serial)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        for (const rv::fields::Kernel kernel : rv::fields::kernelsHere())
            benchmark::RegisterBenchmark(
                ("kernel/" + std::string(rv::fields::kernelName(kernel)) + "/" + n).c_str(),
                decodeKernel, driveC, kernel)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        benchmark::RegisterBenchmark(("findFewLinesOn/" + n).c_str(), findFewLinesOn, driveC)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("findNothing/" + n).c_str(), findNothing, driveC)
            ->Unit(benchmark::kMillisecond);
    }
    int count = static_cast<int>(rest.size());
    benchmark::Initialize(&count, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
