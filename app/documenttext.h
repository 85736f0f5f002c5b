#pragma once

#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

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

// The same, remembering where the pieces of the document it last read lie, so
// that reading an unchanged document again skips finding them. It knows the
// document changed by its revision and its stored text; forget() drops what
// it remembers, for a document that goes away. Allocates its list of pieces.
class DocumentPieces
{
public:
    void forEach(const QTextDocument &document, int from,
                 const std::function<bool(std::u16string_view)> &take);
    void forget() noexcept;

private:
    struct Piece
    {
        int position; // in the document
        std::u16string_view units;
    };
    bool holds(const QTextDocument &document) const;
    void remember(const QTextDocument &document);

    std::vector<Piece> pieces_;
    const QTextDocument *document_ = nullptr;
    int revision_ = -1;
    int characters_ = -1;
    const void *stored_ = nullptr;
    std::ptrdiff_t storedSize_ = -1;
};

} // namespace rv
