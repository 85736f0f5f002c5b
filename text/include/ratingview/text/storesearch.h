// Find next over the text store: the store's runs fed to the search as they are stored.
#pragma once

#include "ratingview/search/find.h"
#include "ratingview/search/runs.h"
#include "ratingview/text/store.h"

#include <cstdint>
#include <string_view>

namespace rv {

// Returns the 1-based position of the first occurrence of `needle` at or
// after the 1-based position `start` in `store`'s text, or 0 when there is
// none, as findNextInTextRuns() gives it over the store's stored runs: only
// the text from `start` on is read, in place, the list's one-byte codes not
// widened, so a search costs what it scans. `spanUnits` as there. Throws
// std::bad_alloc; allocates a scanner per span.
std::int64_t findNextInStore(const TextStore &store, std::u16string_view needle, std::int64_t start,
                             std::int64_t spanUnits = defaultSpanUnits);

// findNextInStretch() over `store`'s stored runs: the first match that
// begins at one of the 1-based positions [start, last], or 0. Throws
// std::bad_alloc; allocates a scanner.
std::int64_t findNextInStoreStretch(const TextStore &store, const PreparedNeedle &needle,
                                    std::int64_t start, std::int64_t last);

} // namespace rv
