#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

class QPlainTextEdit;
class QTextDocument;

namespace rv {

// Builds the documents that a plain text box shows a list in, so that
// QPlainTextEdit::setDocument() can put one in the box in one step.
//
// A document is built in pieces, so that a long build can show its progress,
// and it is built laid out at the box's width under a hidden helper box that
// stays with the builder: a laid-out document goes into the box without being
// laid out again. (A document the box would have to lay out whole costs a
// text layout for every line, as much memory again as the list itself.) Keep
// the builder as long as any document it built.
class ListDocumentBuilder
{
public:
    // The helper box is a hidden child of `box`'s parent widget.
    explicit ListDocumentBuilder(const QPlainTextEdit &box);

    // Returns a new document that holds `list` as `box` would after
    // setPlainText(list), in its font, margin and text options, with empty
    // undo. `onPiece(done, total)` runs after each piece of about a million
    // characters, split after a line feed. The caller owns the document.
    // Allocates.
    QTextDocument *build(std::u16string_view list,
                         const std::function<void(std::size_t, std::size_t)> &onPiece);

private:
    const QPlainTextEdit &box_;
    QPlainTextEdit *helper_;
};

} // namespace rv
