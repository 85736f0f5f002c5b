// The find-next step over a long text in runs, its spans searched on several
// threads at once.
#include "ratingview/search/find.h"

#include "ratingview/platform/cores.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace rv {

namespace {

// One span a core the process may run on: memory is read faster by all of
// them than by a few.
unsigned spanCount(std::int64_t units, std::int64_t spanUnits)
{
    const auto wanted = static_cast<std::uint64_t>(units / spanUnits);
    return static_cast<unsigned>(std::clamp<std::uint64_t>(wanted, 1, usableProcessors()));
}

// Searches the 1-based positions [first, last] as match starts, reading
// needle - 1 units beyond `last` so that a match that begins there is whole
// (callers keep last + needle - 1 within the text). Stops early once `best`
// holds a match before `first`.
std::int64_t searchSpan(const PreparedNeedle &needle, std::int64_t first, std::int64_t last,
                        const TextRunReader &read, const std::atomic<std::int64_t> &best)
{
    const auto reach = static_cast<std::int64_t>(needle.units().size() - 1);
    const auto beaten = [&best, first] {
        const std::int64_t earlier = best.load(std::memory_order_relaxed);
        return earlier != 0 && earlier < first;
    };
    NextScanner scanner(needle, first, first);
    scanner.stopWhen(beaten);
    std::int64_t found = 0;
    read(first - 1, last + reach, [&](TextRun run) {
        found = scanner.feed(run);
        return found != 0 || beaten();
    });
    if (!found)
        found = scanner.finish();
    return found && found <= last ? found : 0;
}

} // namespace

std::int64_t findNextInTextRuns(std::int64_t size, std::u16string_view needle, std::int64_t start,
                                const TextRunReader &read, std::int64_t spanUnits)
{
    start = std::max<std::int64_t>(start, 1);
    if (start > size)
        return 0;
    if (needle.empty())
        return start; // found where it starts, within the text
    const auto length = static_cast<std::int64_t>(needle.size());
    if (length > size)
        return 0;
    // The last position a match may begin at; a span at least the needle
    // long reads no more than its own length again past its end.
    const std::int64_t lastStart = size - length + 1;
    spanUnits = std::max({spanUnits, length, std::int64_t{1}});
    if (start > lastStart)
        return 0;
    const PreparedNeedle prepared(needle);
    // The next match is most often near: the first span is searched here,
    // before any thread is started.
    std::atomic<std::int64_t> best{0};
    const std::int64_t near = std::min(lastStart, start + spanUnits - 1);
    if (const std::int64_t match = searchSpan(prepared, start, near, read, best))
        return match;
    start = near + 1;
    if (start > lastStart)
        return 0;
    const std::int64_t rest = lastStart - start + 1;
    const unsigned spans = spanCount(rest, spanUnits);
    if (spans == 1)
        return searchSpan(prepared, start, lastStart, read, best);

    std::vector<std::int64_t> found(spans, 0);
    std::vector<std::exception_ptr> failed(spans);
    const auto spanFirst = [&](unsigned span) {
        return start + static_cast<std::int64_t>(rest / spans) * span;
    };
    const auto run = [&](unsigned span) {
        try {
            const std::int64_t last = span + 1 == spans ? lastStart : spanFirst(span + 1) - 1;
            found[span] = searchSpan(prepared, spanFirst(span), last, read, best);
            std::int64_t earlier = best.load();
            // Keep the earliest match any span found.
            while (found[span] && (earlier == 0 || found[span] < earlier) &&
                   !best.compare_exchange_weak(earlier, found[span])) {
            }
        } catch (...) {
            failed[span] = std::current_exception();
        }
    };
    std::vector<std::thread> helpers;
    helpers.reserve(spans - 1);
    unsigned inline_from = spans;
    for (unsigned span = 1; span < spans; ++span) {
        try {
            helpers.emplace_back(run, span);
        } catch (const std::system_error &) {
            inline_from = span; // no more threads: the rest is searched here
            break;
        }
    }
    run(0);
    for (unsigned span = inline_from; span < spans; ++span)
        run(span);
    for (std::thread &helper : helpers)
        helper.join();
    for (const std::exception_ptr &failure : failed)
        if (failure)
            std::rethrow_exception(failure);
    for (const std::int64_t match : found)
        if (match)
            return match;
    return 0;
}

std::int64_t findNextInStretch(std::int64_t size, const PreparedNeedle &needle, std::int64_t start,
                               std::int64_t last, const TextRunReader &read)
{
    start = std::max<std::int64_t>(start, 1);
    const auto length = static_cast<std::int64_t>(needle.units().size());
    if (length == 0)
        return start <= std::min(last, size) ? start : 0;
    last = std::min(last, size - length + 1);
    if (start > last)
        return 0;
    const std::atomic<std::int64_t> none{0};
    return searchSpan(needle, start, last, read, none);
}

std::int64_t findNextInRuns(std::int64_t size, std::u16string_view needle, std::int64_t start,
                            const RunReader &read, std::int64_t spanUnits)
{
    return findNextInTextRuns(
        size, needle, start,
        [&read](std::int64_t from, std::int64_t to, const std::function<bool(TextRun)> &take) {
            read(from, to, [&take](std::u16string_view run) { return take(run); });
        },
        spanUnits);
}

} // namespace rv
