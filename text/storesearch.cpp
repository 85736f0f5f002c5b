// Find next over the text store: its stored runs handed to the search one way.
#include "ratingview/text/storesearch.h"

#include <functional>
#include <span>

namespace rv {

std::int64_t findNextInStore(const TextStore &store, std::u16string_view needle, std::int64_t start,
                             std::int64_t spanUnits)
{
    return findNextInTextRuns(
        store.size(), needle, start,
        [&store](std::int64_t from, std::int64_t to, const std::function<bool(TextRun)> &take) {
            store.forEachStoredRun(from, to, [&take](const TextStore::StoredRun &run) {
                return run.codes ? take(TextRun(std::span(run.codes, run.size)))
                                 : take(TextRun(std::u16string_view(run.units, run.size)));
            });
        },
        spanUnits);
}

} // namespace rv
