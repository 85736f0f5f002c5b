// The search for the next match, carried on ahead while the program is idle.

#include "findahead.h"

#include "ratingview/text/storesearch.h"

#include <algorithm>
#include <new>
#include <utility>

namespace rv {

namespace {

// Positions searched a stretch: some quarter of a millisecond of one core.
constexpr std::int64_t stretchUnits = std::int64_t{1} << 20;

} // namespace

FindAhead::FindAhead(const TextStore &store, QObject *parent) : QObject(parent), store_(store)
{
    // A zero timer times out once the window system's events have all run.
    idle_.setInterval(0);
    connect(&idle_, &QTimer::timeout, this, [this] { searchStretch(); });
}

void FindAhead::start(std::u16string needle, std::int64_t start)
{
    idle_.stop();
    prepared_.reset();
    needle_ = std::move(needle);
    if (needle_.empty())
        return;
    prepared_ = std::make_unique<PreparedNeedle>(needle_);
    revision_ = store_.revision();
    start_ = std::max<std::int64_t>(start, 1);
    next_ = start_;
    found_ = 0;
    idle_.start();
}

bool FindAhead::holdsFor(std::u16string_view needle, std::int64_t start) const noexcept
{
    return prepared_ && revision_ == store_.revision() && start == start_ && needle == needle_;
}

std::int64_t FindAhead::findNext(std::u16string_view needle, std::int64_t start)
{
    if (!holdsFor(needle, start))
        return findNextInStore(store_, needle, start);
    idle_.stop();
    if (found_ != 0)
        return found_;
    const auto lastStart = store_.size() - static_cast<std::int64_t>(needle.size()) + 1;
    if (next_ > lastStart)
        return 0; // searched to the end
    found_ = findNextInStore(store_, needle, next_);
    next_ = lastStart + 1;
    return found_;
}

void FindAhead::searchStretch()
{
    if (!prepared_ || revision_ != store_.revision()) {
        idle_.stop(); // the text changed: a press searches it anew
        prepared_.reset();
        return;
    }
    const auto lastStart = store_.size() - static_cast<std::int64_t>(needle_.size()) + 1;
    const std::int64_t last = std::min(lastStart, next_ + stretchUnits - 1);
    try {
        found_ = findNextInStoreStretch(store_, *prepared_, next_, last);
    } catch (const std::bad_alloc &) {
        // Short of memory: what is left is searched at the press, which
        // reports a failure there.
        idle_.stop();
        return;
    }
    next_ = last + 1;
    if (found_ != 0 || next_ > lastStart)
        idle_.stop();
}

} // namespace rv
