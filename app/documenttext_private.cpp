#include "documenttext.h"

#include <QTextDocument>
#include <private/qtextdocument_p.h>

#include <algorithm>

namespace rv {

namespace {

// A document remembered by more pieces than this is read afresh each time:
// the list of pieces would cost more memory than the walk costs time.
constexpr std::size_t mostPieces = 4096;

} // namespace

// Reads the document's own piece table. Its fragments point into one stored
// text, and a fragment is joined to the run before it when the stored text
// already holds its characters right after that run: so a list built with one
// break unit where each line break goes (as the window builds it) comes out
// in a few long runs, however many lines it has, and a search runs over them
// at memory speed without copying the list.
void forEachPiece(const QTextDocument &document, int from,
                  const std::function<bool(std::u16string_view)> &take)
{
    const QTextDocumentPrivate *data = QTextDocumentPrivate::get(&document);
    const int end = document.characterCount() - 1; // the closing break is not text
    from = std::max(from, 0);
    if (from >= end)
        return;
    const QString stored = data->buffer(); // shared, not copied
    const auto *units = reinterpret_cast<const char16_t *>(stored.constData());
    const char16_t *const storedEnd = units + stored.size();

    auto fragment = data->find(from);
    int position = fragment.position();
    const char16_t *run = nullptr;
    std::size_t runSize = 0;
    for (; !fragment.atEnd() && position < end; ++fragment) {
        const int skip = std::max(from - position, 0);
        const int size = std::min(fragment.size(), end - position) - skip;
        const char16_t *start = units + fragment->stringPosition + skip;
        position += fragment.size();
        const char16_t *next = run + runSize;
        if (run && (next == start || (size == 1 && next < storedEnd && *next == *start))) {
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

bool DocumentPieces::holds(const QTextDocument &document) const
{
    const QString stored = QTextDocumentPrivate::get(&document)->buffer();
    return document_ == &document && revision_ == document.revision() &&
           characters_ == document.characterCount() && stored_ == stored.constData() &&
           storedSize_ == stored.size();
}

void DocumentPieces::remember(const QTextDocument &document)
{
    forget();
    int position = 0;
    bool tooMany = false;
    forEachPiece(document, 0, [&](std::u16string_view units) {
        pieces_.push_back({position, units});
        position += static_cast<int>(units.size());
        tooMany = pieces_.size() > mostPieces;
        return tooMany;
    });
    if (tooMany) {
        forget();
        return;
    }
    const QString stored = QTextDocumentPrivate::get(&document)->buffer();
    document_ = &document;
    revision_ = document.revision();
    characters_ = document.characterCount();
    stored_ = stored.constData();
    storedSize_ = stored.size();
}

void DocumentPieces::forget() noexcept
{
    pieces_.clear();
    document_ = nullptr;
    stored_ = nullptr;
}

void DocumentPieces::forEach(const QTextDocument &document, int from,
                             const std::function<bool(std::u16string_view)> &take)
{
    if (!holds(document))
        remember(document);
    if (!document_) {
        forEachPiece(document, from, take);
        return;
    }
    // The piece that holds `from`, then the rest.
    auto piece = std::upper_bound(pieces_.begin(), pieces_.end(), from,
                                  [](int at, const Piece &p) { return at < p.position; });
    if (piece == pieces_.begin())
        return;
    --piece;
    const auto skip = static_cast<std::size_t>(std::max(from - piece->position, 0));
    if (skip < piece->units.size() && take(piece->units.substr(skip)))
        return;
    for (++piece; piece != pieces_.end(); ++piece)
        if (take(piece->units))
            return;
}

} // namespace rv
