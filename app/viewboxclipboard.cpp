// The viewing box's clipboard and X11 primary selection.

#include "viewbox.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>

namespace rv {

namespace {

// A selection copied to the X11 primary selection at once; a longer one is
// read when some program asks for it.
constexpr TextStore::Position eagerSelectionUnits = 1 << 20;

// What a plain text box hands the clipboard: line and paragraph separators
// as line breaks and no-break spaces as spaces.
QString forClipboard(QString text)
{
    for (QChar &unit : text) {
        if (unit == QChar::LineSeparator || unit == QChar::ParagraphSeparator)
            unit = QLatin1Char('\n');
        else if (unit == QChar::Nbsp)
            unit = QLatin1Char(' ');
    }
    return text;
}

// A long selection in the X11 primary selection, read from the box when a
// program asks for it; empty once the text has changed since.
class LazySelection : public QMimeData
{
public:
    LazySelection(const ViewBox *box, std::uint64_t revision, TextStore::Position from,
                  TextStore::Position to)
        : box_(box), revision_(revision), from_(from), to_(to)
    {}

    QStringList formats() const override { return {QStringLiteral("text/plain")}; }
    bool hasFormat(const QString &type) const override
    {
        return type == QLatin1String("text/plain");
    }

protected:
    QVariant retrieveData(const QString &type, QMetaType) const override
    {
        if (type != QLatin1String("text/plain") || !box_ || box_->store().revision() != revision_)
            return QString();
        return forClipboard(box_->text(from_, to_));
    }

private:
    QPointer<const ViewBox> box_;
    std::uint64_t revision_;
    TextStore::Position from_;
    TextStore::Position to_;
};

} // namespace

void ViewBox::insertFromMimeData(const QMimeData *source)
{
    if (!source)
        return;
    const QString text = source->text();
    if (text.isEmpty())
        return;
    insertText(text, false);
}

QMimeData *ViewBox::selectionMimeData() const
{
    auto mime = std::make_unique<QMimeData>();
    mime->setText(forClipboard(text(selectionStart(), selectionStart() + selectionLength())));
    return mime.release();
}

void ViewBox::setClipboardSelection()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!hasSelection() || !clipboard->supportsSelection())
        return;
    if (selectionLength() <= eagerSelectionUnits)
        clipboard->setMimeData(selectionMimeData(), QClipboard::Selection);
    else
        clipboard->setMimeData(new LazySelection(this, store_.revision(), selectionStart(),
                                                 selectionStart() + selectionLength()),
                               QClipboard::Selection);
}

void ViewBox::copy()
{
    edit([this] {
        if (hasSelection())
            QGuiApplication::clipboard()->setMimeData(selectionMimeData());
    });
}

void ViewBox::cut()
{
    edit([this] {
        if (!hasSelection())
            return;
        copy();
        removeSelection();
        ensureCaretVisible();
        reportCaretAndSelection();
    });
}

void ViewBox::paste()
{
    edit([this] {
        insertFromMimeData(QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard));
        ensureCaretVisible();
        reportCaretAndSelection();
    });
}

} // namespace rv
