// Find next over the text store: its stored runs handed to the search one way.
#include "ratingview/text/storesearch.h"

#include <functional>
#include <span>

namespace rv {

namespace {

// Reads the store's runs as they are stored, codes as codes.
TextRunReader storedRuns(const TextStore &store)
{
    return [&store](std::int64_t from, std::int64_t to, const std::function<bool(TextRun)> &take) {
        store.forEachStoredRun(from, to, [&take](const TextStore::StoredRun &run) {
            return run.codes ? take(TextRun(std::span(run.codes, run.size)))
                             : take(TextRun(std::u16string_view(run.units, run.size)));
        });
    };
}

} // namespace

std::int64_t findNextInStore(const TextStore &store, std::u16string_view needle, std::int64_t start,
                             std::int64_t spanUnits)
{
    return findNextInTextRuns(store.size(), needle, start, storedRuns(store), spanUnits);
}

std::int64_t findNextInStoreStretch(const TextStore &store, const PreparedNeedle &needle,
                                    std::int64_t start, std::int64_t last)
{
    return findNextInStretch(store.size(), needle, start, last, storedRuns(store));
}

} // namespace rv
