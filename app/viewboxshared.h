// What the viewing box's own files share: their limits, the edit batch and typed line breaks.

#pragma once

#include "viewbox.h"

#include <QString>

#include <algorithm>

namespace rv::viewboxparts {

// Laid-out windows kept: the lines in view, the caret's and a few more.
inline constexpr std::size_t cachedLayouts = 16;
// The most text an event or a query for assistive tools or input methods
// carries; the list itself can be a hundred megabytes.
inline constexpr TextStore::Position reportedUnits = 65536;

// Typed and pasted text takes every paragraph break a text document knows
// as a line break; the store folds CR LF and lone CR itself.
inline QString withLineBreaks(QString text)
{
    const auto isBreak = [](QChar unit) {
        return unit == QChar::ParagraphSeparator || unit.unicode() == 0xfdd0 ||
               unit.unicode() == 0xfdd1;
    };
    // Read first: writing makes a copy of a pasted text, which may be long.
    if (std::none_of(text.cbegin(), text.cend(), isBreak))
        return text;
    for (QChar &unit : text)
        if (isBreak(unit))
            unit = QLatin1Char('\n');
    return text;
}

} // namespace rv::viewboxparts

namespace rv {

// Batches the edits of one user action into one undo step and one
// textChanged().
class ViewBoxBatch
{
public:
    explicit ViewBoxBatch(int &depth) : depth_(depth) { ++depth_; }
    ~ViewBoxBatch() { --depth_; }
    ViewBoxBatch(const ViewBoxBatch &) = delete;
    ViewBoxBatch &operator=(const ViewBoxBatch &) = delete;

private:
    int &depth_;
};

} // namespace rv
