// The find-next step on the texts and needles hardest for it, each against a
// one-unit needle that is not there over the same text: a press must take no
// more than about twice that one, whatever the text and needle hold. Timed
// by this process's own clock around the search alone (not a press as a user
// feels it; scripts/bench measures that):
//
//   search_bench [UNITS]     default 40000000 (text length in units)
//
// Each text is searched three ways, as the viewing box's store may hold it:
// one run of UTF-16, one run of one-byte codes, and UTF-16 in runs of 64
// units (a match then spans runs). Prints one tab-separated row a case and
// way: the case, the way, the text's units, the needle's units, ms (median of
// runs), the ratio to the one-unit needle the same way.
#include "listgen.h"
#include "support/searchtexts.h"

#include "ratingview/platform/cp1251.h"
#include "ratingview/search/find.h"
#include "ratingview/search/runs.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <map>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using rv::fixture::fibonacci;
using rv::fixture::joined;
using rv::fixture::repeatedTo;

// The text in codes; every character of the benchmark's texts has one.
std::vector<unsigned char> codesOf(std::u16string_view text)
{
    std::map<char16_t, unsigned char> codes;
    for (unsigned code = 0; code < 256; ++code)
        codes[rv::fromCp1251(static_cast<unsigned char>(code))] = static_cast<unsigned char>(code);
    std::vector<unsigned char> result(text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
        result[i] = codes.at(text[i]);
    return result;
}

struct Text
{
    const char *name;
    std::u16string units;
    std::vector<unsigned char> codes;
    // The needles, the first a unit the text lacks.
    std::vector<std::pair<const char *, std::u16string>> needles;
};

enum class Way { Utf16, Codes, Pieces };
const char *wayName(Way way)
{
    return way == Way::Utf16   ? "one UTF-16 run"
           : way == Way::Codes ? "one run of codes"
                               : "UTF-16 in runs of 64";
}

rv::TextRunReader readerFor(const Text &text, Way way)
{
    return [&text, way](std::int64_t from, std::int64_t to,
                        const std::function<bool(rv::TextRun)> &take) {
        const auto begin = static_cast<std::size_t>(from);
        const auto count = static_cast<std::size_t>(to - from);
        if (way == Way::Codes) {
            take(std::span(text.codes).subspan(begin, count));
        } else if (way == Way::Utf16) {
            take(std::u16string_view(text.units).substr(begin, count));
        } else {
            for (std::size_t at = begin; at < begin + count; at += 64)
                if (take(std::u16string_view(text.units)
                             .substr(at, std::min<std::size_t>(64, begin + count - at))))
                    return;
        }
    };
}

double pressMs(const Text &text, Way way, const std::u16string &needle, int runs)
{
    std::vector<double> times;
    const rv::TextRunReader read = readerFor(text, way);
    for (int i = 0; i < runs; ++i) {
        const auto t0 = Clock::now();
        const std::int64_t found =
            rv::findNextInTextRuns(static_cast<std::int64_t>(text.units.size()), needle, 1, read);
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        if (found != 0) {
            std::fprintf(stderr, "search_bench: %s: found at %lld\n", text.name,
                         static_cast<long long>(found));
            std::exit(1);
        }
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    const std::size_t units = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 40'000'000;
    const std::size_t k = std::min<std::size_t>(200'000, units / 4);
    const std::size_t m = std::min<std::size_t>(1'000'000, units / 2);
    std::vector<Text> texts;
    texts.push_back(
        {"one letter",
         repeatedTo(u"a", units),
         {},
         {{"b", u"b"},
          {"a^k b", joined({repeatedTo(u"a", k - 1), u"b"})},
          {"b a^k", joined({u"b", repeatedTo(u"a", k - 1)})},
          {"a^k b a^k", joined({repeatedTo(u"a", k / 2), u"b", repeatedTo(u"a", k / 2)})},
          {"a^m b a^m", joined({repeatedTo(u"a", m / 2), u"b", repeatedTo(u"a", m / 2)})},
          {"a^n b, as long as the text", joined({repeatedTo(u"a", units - 1), u"b"})}}});
    texts.push_back({"period two",
                     repeatedTo(u"ab", units),
                     {},
                     {{"c", u"c"},
                      {"(ab)^k aa", joined({repeatedTo(u"ab", k), u"aa"})},
                      {"(ab)^k b (ab)^k",
                       joined({repeatedTo(u"ab", k / 2), u"b", repeatedTo(u"ab", k / 2)})}}});
    texts.push_back({"near-misses",
                     repeatedTo(joined({repeatedTo(u"a", 999), u"b"}), units),
                     {},
                     {{"c", u"c"}, {"a^1000", repeatedTo(u"a", 1000)}}});
    texts.push_back(
        {"Fibonacci word",
         fibonacci(units),
         {},
         {{"c", u"c"}, {"its prefix, the last unit changed", joined({fibonacci(k - 1), u"c"})}}});
    std::u16string list = rv::bench::makeList(units / 80 + 1);
    list.resize(std::min(list.size(), units));
    texts.push_back({"a rating list", std::move(list), {}, {{"#", u"#"}, {"Zzyzx", u"Zzyzx"}}});
    for (Text &text : texts) {
        text.codes = codesOf(text.units);
        for (const Way way : {Way::Utf16, Way::Codes, Way::Pieces}) {
            double baseline = 0;
            for (const auto &[name, needle] : text.needles) {
                const double ms = pressMs(text, way, needle, 5);
                if (baseline == 0)
                    baseline = ms;
                std::printf("%s\t%s\t%s\t%zu\t%zu\t%.2f\t%.2f\n", text.name, name, wayName(way),
                            text.units.size(), needle.size(), ms, ms / baseline);
                std::fflush(stdout);
            }
        }
    }
    return 0;
}
