#pragma once

#include <functional>
#include <string_view>

class QTextDocument;

namespace rv {

// The character that stands for a line break in the pieces below: a text
// document keeps each break between its blocks as this one unit, and no
// block's text can hold it.
inline constexpr char16_t blockBreak = u'\u2029';

// Feeds the characters of `document` from the 0-based position `from` to its
// end to `take`, in order and in pieces read where the document keeps them,
// with `blockBreak` between lines, until `take` returns true. The document's
// closing break is not fed. Allocates nothing per piece; never throws itself.
void forEachPiece(const QTextDocument &document, int from,
                  const std::function<bool(std::u16string_view)> &take);

} // namespace rv
