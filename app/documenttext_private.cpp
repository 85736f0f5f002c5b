#include "documenttext.h"

#include <QTextDocument>
#include <private/qtextdocument_p.h>

namespace rv {

// Reads the document's own piece table: its fragments point into one buffer,
// and fragments that lie side by side there are handed out as one piece, so a
// freshly loaded list is a single piece however many lines it has. This is
// what lets a search run at memory speed without copying the list.
void forEachPiece(const QTextDocument &document, int from,
                  const std::function<bool(std::u16string_view)> &take)
{
    const QTextDocumentPrivate *data = QTextDocumentPrivate::get(&document);
    const int end = document.characterCount() - 1; // the closing break is not text
    if (from < 0)
        from = 0;
    if (from >= end)
        return;
    const QString buffer = data->buffer(); // shared, not copied
    const auto *units = reinterpret_cast<const char16_t *>(buffer.constData());

    auto fragment = data->find(from);
    int position = fragment.position();
    const char16_t *run = nullptr;
    std::size_t runSize = 0;
    for (; !fragment.atEnd() && position < end; ++fragment) {
        const int skip = from > position ? from - position : 0;
        const int size = std::min(fragment.size(), end - position) - skip;
        const char16_t *start = units + fragment->stringPosition + skip;
        position += fragment.size();
        if (run && run + runSize == start) {
            runSize += static_cast<std::size_t>(size);
            continue;
        }
        if (run && take({run, runSize}))
            return;
        run = start;
        runSize = static_cast<std::size_t>(size);
    }
    if (run)
        take({run, runSize});
}

} // namespace rv
