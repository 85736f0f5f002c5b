#include "documenttext.h"

#include <QTextBlock>
#include <QTextDocument>

namespace rv {

// Where Qt's private headers are missing: the document's lines one at a time,
// through the public block API.
void forEachPiece(const QTextDocument &document, int from,
                  const std::function<bool(std::u16string_view)> &take)
{
    static constexpr char16_t lineBreak[] = {blockBreak};
    QTextBlock block = document.findBlock(std::max(from, 0));
    int skip = std::max(from - block.position(), 0);
    for (; block.isValid(); block = block.next(), skip = 0) {
        const QString text = block.text();
        if (skip < text.size() && take({reinterpret_cast<const char16_t *>(text.constData()) + skip,
                                        static_cast<std::size_t>(text.size() - skip)}))
            return;
        if (block.next().isValid() && skip <= text.size() && take({lineBreak, 1}))
            return;
    }
}

// Lines come out as copies here, so there is nothing to remember.
void DocumentPieces::forEach(const QTextDocument &document, int from,
                             const std::function<bool(std::u16string_view)> &take)
{
    forEachPiece(document, from, take);
}

void DocumentPieces::forget() noexcept {}

} // namespace rv
