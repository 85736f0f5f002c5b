// The search for the next match, carried on ahead while the program is idle.

#pragma once

#include "ratingview/search/find.h"
#include "ratingview/text/store.h"

#include <QObject>
#include <QTimer>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace rv {

// Searches the store's text for the next match a stretch at a time from the
// event loop, once everything waiting has run, so that a press of the search
// button has only what is left to search: the user's pause between typing the
// search text and the press was time the program spent waiting. Each stretch
// is short, so input is never kept waiting for more than a fraction of a
// millisecond. What was searched counts only for the text, search text and
// start it was searched with.
class FindAhead : public QObject
{
public:
    // `store` must outlive this.
    FindAhead(const TextStore &store, QObject *parent);

    // Starts searching ahead for `needle` from the 1-based position `start`
    // in the store's text as it stands now, dropping what was searched for
    // before. Allocates the needle's copy.
    void start(std::u16string needle, std::int64_t start);

    // Returns findNextInStore() of the store for `needle` from `start`,
    // searching only what was not yet searched ahead for the same text,
    // search text and start. Throws std::bad_alloc; allocates a scanner per
    // span.
    std::int64_t findNext(std::u16string_view needle, std::int64_t start);

private:
    void searchStretch();
    bool holdsFor(std::u16string_view needle, std::int64_t start) const noexcept;

    const TextStore &store_;
    QTimer idle_;
    std::u16string needle_;
    std::unique_ptr<PreparedNeedle> prepared_;
    std::uint64_t revision_ = 0;
    std::int64_t start_ = 0;
    std::int64_t next_ = 0;  // the first position not yet searched as a match's start
    std::int64_t found_ = 0; // the match once one is found
};

} // namespace rv
