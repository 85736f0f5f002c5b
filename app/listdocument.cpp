#include "listdocument.h"

#include "documenttext.h"

#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>

namespace rv {

namespace {

constexpr std::size_t pieceSize = std::size_t{1} << 20;

// Returns `text` with each line break (CR LF, CR or LF, as the box reads
// them) written as the one block break unit, in `out`'s storage. The
// document keeps the text it is given as it stands and its block breaks
// elsewhere; given one unit where each break goes, its kept text reads like
// the box's own text, so a search can read it in long runs in place.
const QString &withBlockBreaks(std::u16string_view text, QString &out)
{
    out.resize(static_cast<qsizetype>(text.size()));
    char16_t *to = reinterpret_cast<char16_t *>(out.data());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char16_t unit = text[i];
        if (unit == u'\r' || unit == u'\n') {
            if (unit == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            unit = blockBreak;
        }
        *to++ = unit;
    }
    out.resize(to - reinterpret_cast<char16_t *>(out.data()));
    return out;
}

// A hidden box with the viewing box's frame, scroll bars, size and margins,
// so that its viewport, and so the width a document is laid out for, is the
// viewing box's.
class Helper : public QPlainTextEdit
{
public:
    explicit Helper(QWidget *parent) : QPlainTextEdit(parent) { hide(); }

    // Returns whether the viewport came out as wide as the box's.
    bool takeViewOf(const QPlainTextEdit &box)
    {
        setFrameStyle(box.frameStyle());
        setVerticalScrollBarPolicy(box.verticalScrollBarPolicy());
        setHorizontalScrollBarPolicy(box.horizontalScrollBarPolicy());
        setLineWrapMode(box.lineWrapMode());
        setGeometry(box.geometry());
        // The box's margins around its viewport, inside its frame; setting
        // them also lays the helper's viewport out at once, hidden as it is.
        const QRect inside = box.contentsRect();
        const QRect view = box.viewport()->geometry();
        setViewportMargins(view.left() - inside.left(), view.top() - inside.top(),
                           inside.right() - view.right(), inside.bottom() - view.bottom());
        return viewport()->width() == box.viewport()->width();
    }
};

} // namespace

ListDocumentBuilder::ListDocumentBuilder(const QPlainTextEdit &box)
    : box_(box), helper_(new Helper(box.parentWidget()))
{}

QTextDocument *
ListDocumentBuilder::build(std::u16string_view list,
                           const std::function<void(std::size_t, std::size_t)> &onPiece)
{
    const QTextDocument &shown = *box_.document();
    auto *document = new QTextDocument;
    document->setUndoRedoEnabled(false);
    // Set while the document is empty: set later, each would lay it all out again.
    document->setDefaultFont(shown.defaultFont());
    document->setDefaultTextOption(shown.defaultTextOption());
    document->setDocumentLayout(new QPlainTextDocumentLayout(document));
    // The helper becomes the layout's first view and lets go of the document
    // again at once: the layout keeps the helper's width and remembers it as
    // its view, so the box, taking the document at the width it is already
    // laid out for, keeps the layout as it is. With no view on it while the
    // text goes in, nothing lays lines out as they come. Should the widths
    // differ, the box lays the document out anew, which costs only memory.
    if (static_cast<Helper *>(helper_)->takeViewOf(box_)) {
        helper_->setDocument(document);
        helper_->setDocument(nullptr);
    }

    // No edit block around the pieces: told of the whole text at once at its
    // end, the layout would lay out every line.
    QTextCursor cursor(document);
    QString piece;
    for (std::size_t done = 0; done < list.size();) {
        // Split after a line feed, so that a CR LF stays one line break.
        std::size_t end = list.find(u'\n', std::min(done + pieceSize, list.size() - 1));
        end = end == std::u16string_view::npos ? list.size() : end + 1;
        cursor.insertText(withBlockBreaks(list.substr(done, end - done), piece));
        done = end;
        onPiece(done, list.size());
    }
    // The margin goes in last, unlike the font: with the box's margin of 0
    // set beforehand, Qt 6.4 keeps a text layout for every line as the text
    // goes in, as much memory again as the list; set now, it costs one pass.
    document->setDocumentMargin(shown.documentMargin());
    document->setUndoRedoEnabled(true);
    return document;
}

} // namespace rv
