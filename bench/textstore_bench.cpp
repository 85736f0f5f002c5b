// The viewing box's text store on made-up lists, each measure against a
// baseline timed in the same run:
//
//   textstore_bench [LINES...]     default: 1000 1000000
//
// Prints one tab-separated row a measure and list size: the measure, the
// lines, the store's time in ms, the baseline's, their ratio. Baselines:
// adopt against one memcpy of the list's bytes into memory already touched;
// a keystroke, select-all and Delete, and its undo against the same at the
// first size given; a search that finds nothing against findNext() over the
// list as one string. Also the store's index memory against the list's
// bytes. Times are medians of several runs.
#include "listgen.h"

#include "ratingview/search/find.h"
#include "ratingview/text/store.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using Position = rv::TextStore::Position;

double msSince(Clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// Median of `runs` timings of `once`, which returns its own time in ms (so
// that it can leave its setup out).
double median(int runs, const std::function<double()> &once)
{
    std::vector<double> t;
    for (int i = 0; i < runs; ++i)
        t.push_back(once());
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

volatile std::int64_t sink;

// A store with the list adopted and a few edits spread over it, as after a
// little typing: some pieces, not one.
void fill(rv::TextStore &store, const std::u16string &list)
{
    store.adopt(list);
    for (int i = 1; i <= 20; ++i) {
        const Position at = store.lineStart(store.lineCount() * i / 21);
        store.replace(at, at, u"x", true);
    }
}

struct Row
{
    const char *measure;
    std::size_t lines;
    double ms;
    double baseline;
};

} // namespace

int main(int argc, char **argv)
{
    std::vector<std::size_t> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(std::strtoull(argv[i], nullptr, 10));
    if (sizes.empty())
        sizes = {1000, 1000000};

    std::vector<Row> rows;
    std::map<std::string, double> first; // each measure at the first size
    auto againstFirst = [&](const char *measure, std::size_t lines, double ms) {
        if (!first.count(measure))
            first[measure] = ms;
        rows.push_back({measure, lines, ms, first[measure]});
    };

    for (std::size_t lines : sizes) {
        const std::u16string list = rv::bench::makeList(lines);
        const std::size_t bytes = list.size() * sizeof(char16_t);
        const int runs = lines >= 100000 ? 7 : 51;

        // Adopt: fold and index the list in place, against one copy of it.
        const double adopt = median(runs, [&] {
            std::u16string copy = list;
            rv::TextStore store;
            const auto t0 = Clock::now();
            store.adopt(std::move(copy));
            const double ms = msSince(t0);
            sink = store.lineCount();
            return ms;
        });
        std::vector<char16_t> target(list.size(), u' ');
        const double copy = median(runs, [&] {
            const auto t0 = Clock::now();
            std::memcpy(target.data(), list.data(), bytes);
            const double ms = msSince(t0);
            sink = target[target.size() / 2];
            return ms;
        });
        rows.push_back({"adopt vs memcpy", lines, adopt, copy});

        rv::TextStore store;
        fill(store, list);
        rows.push_back({"index bytes vs list bytes", lines, static_cast<double>(store.indexBytes()),
                        static_cast<double>(bytes)});

        // A keystroke at the middle line, with what the box asks after it:
        // the caret's line and that line's start and length.
        const double key = median(runs, [&] {
            constexpr int keys = 200;
            const Position line = store.lineCount() / 2;
            const auto t0 = Clock::now();
            for (int k = 0; k < keys; ++k) {
                const Position at = store.lineStart(line) + 5 + k;
                store.replace(at, at, u"a", true);
                const Position l = store.lineOf(at + 1);
                sink = store.lineStart(l) + store.lineLength(l);
            }
            const double ms = msSince(t0) / keys;
            store.undo();
            return ms;
        });
        againstFirst("keystroke at the middle line", lines, key);

        // The same at the first line after 10,000 edits spread over the list,
        // each a piece of its own: what the piece list costs.
        {
            rv::TextStore scattered;
            scattered.adopt(list);
            for (int i = 0; i < 10000; ++i) {
                const Position at = scattered.size() * i / 10000;
                scattered.replace(at, at, u"y");
                scattered.breakMerge();
            }
            const double ms = median(runs, [&] {
                constexpr int keys = 200;
                const auto t0 = Clock::now();
                for (int k = 0; k < keys; ++k)
                    scattered.replace(1 + k, 1 + k, u"a", true);
                const double perKey = msSince(t0) / keys;
                scattered.undo();
                return perKey;
            });
            rows.push_back({"keystroke at the start, 10000 pieces, vs one piece", lines, ms, key});
        }

        // Select all and Delete, then its undo.
        const double wipe = median(runs, [&] {
            const auto t0 = Clock::now();
            store.replace(0, store.size(), u"", true);
            const double ms = msSince(t0);
            store.undo();
            return ms;
        });
        againstFirst("select all and Delete", lines, wipe);
        const double undo = median(runs, [&] {
            store.replace(0, store.size(), u"", true);
            const auto t1 = Clock::now();
            store.undo();
            return msSince(t1);
        });
        againstFirst("undo of it", lines, undo);

        // A search that finds nothing, through the store's runs, against the
        // same search over the list as one string.
        const std::u16string text = store.text();
        const std::u16string needle = u"Zzyzx";
        const double find = median(runs, [&] {
            const auto t0 = Clock::now();
            rv::NextScanner scanner(needle, 1, 1);
            std::int64_t found = 0;
            store.forEachRun(0, store.size(), [&](std::u16string_view run) {
                found = scanner.feed(run);
                return found != 0;
            });
            sink = found ? found : scanner.finish();
            return msSince(t0);
        });
        const double oneString = median(runs, [&] {
            const auto t0 = Clock::now();
            sink = rv::findNext(text, needle, 1);
            return msSince(t0);
        });
        rows.push_back({"find nothing vs findNext on one string", lines, find, oneString});
    }

    std::printf("measure\tlines\tstore\tbaseline\tratio\n");
    for (const Row &r : rows)
        std::printf("%s\t%zu\t%.6f\t%.6f\t%.3f\n", r.measure, r.lines, r.ms, r.baseline,
                    r.ms / r.baseline);
    return 0;
}
