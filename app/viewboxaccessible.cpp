// The viewing box as assistive tools see it: its text and editable-text interfaces.

#include "viewboxaccessible.h"

#include "accessibleselection.h"
#include "viewbox.h"

#include <QAccessibleWidget>
#include <QFont>
#include <QWidget>

#include <algorithm>
#include <limits>
#include <tuple>
#include <utility>

namespace rv {

namespace {

// What assistive tools ask of a viewing box. Every answer reads only the
// part of the text it gives, never the whole list. Every offset a tool sends
// is clamped to the text before anything is reckoned with it, so that no
// value of the bus's 32 bits can overflow; every answer is narrowed to them.
// A disabled box takes nothing from a tool, as it takes no typing: its text,
// caret and selection stay as they are.
class ViewBoxAccessible : public QAccessibleWidget,
                          public AccessibleSelection<ViewBoxAccessible>,
                          public QAccessibleEditableTextInterface
{
public:
    explicit ViewBoxAccessible(ViewBox *box) : QAccessibleWidget(box, QAccessible::EditableText) {}

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        if (type == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.editable = true;
        state.multiLine = true;
        state.selectableText = true;
        return state;
    }

    // The value is the line in view, not the list.
    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Value) {
            const auto [from, to] = box()->accessibleBoundaries(box()->firstVisiblePosition(),
                                                                QAccessible::LineBoundary);
            return box()->accessibleText(from, to);
        }
        return QAccessibleWidget::text(kind);
    }

    // QAccessibleTextInterface
    int cursorPosition() const override { return narrowed(box()->caretPosition()); }
    void setCursorPosition(int position) override
    {
        if (takesInput())
            box()->setSelection(clamped(position), 0);
    }
    QString text(int startOffset, int endOffset) const override
    {
        const ViewBox::Position end = endOffset < 0 ? box()->store().size() : clamped(endOffset);
        return box()->accessibleText(clamped(startOffset), end);
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int *startOffset,
                             int *endOffset) const override
    {
        // From the unit before the one at `offset`; at the start, from that
        // one itself, as a text box answers.
        const ViewBox::Position at = clamped(offset);
        auto [from, to] = box()->accessibleBoundaries(at, type);
        std::tie(from, to) = box()->accessibleBoundaries(from > 0 ? from - 1 : at, type);
        return answer(from, to, startOffset, endOffset);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType type, int *startOffset,
                            int *endOffset) const override
    {
        auto [from, to] = box()->accessibleBoundaries(clamped(offset), type);
        std::tie(from, to) = box()->accessibleBoundaries(to, type);
        return answer(from, to, startOffset, endOffset);
    }
    QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int *startOffset,
                         int *endOffset) const override
    {
        const auto [from, to] = box()->accessibleBoundaries(clamped(offset), type);
        return answer(from, to, startOffset, endOffset);
    }
    int characterCount() const override { return narrowed(box()->store().size()); }
    QRect characterRect(int offset) const override { return box()->characterRect(offset); }
    int offsetAtPoint(const QPoint &point) const override
    {
        return narrowed(box()->offsetAt(point));
    }
    void scrollToSubstring(int startIndex, int endIndex) override
    {
        if (!takesInput())
            return;
        const ViewBox::Position start = clamped(startIndex);
        box()->setSelection(start, clamped(endIndex) - start);
    }
    // One format throughout, given as a text box gives it: in runs of a
    // line, and of its line break, so that a tool that walks the runs moves
    // on from each.
    QString attributes(int offset, int *startOffset, int *endOffset) const override
    {
        const ViewBox::Position count = box()->store().size();
        const ViewBox::Position at = clamped(offset);
        auto [from, to] = box()->accessibleBoundaries(at, QAccessible::ParagraphBoundary);
        if (at == to && at < count)
            std::tie(from, to) = std::pair(at, at + 1);
        *startOffset = narrowed(from);
        *endOffset = narrowed(to);
        const QFont font = box()->font();
        QString family = font.families().value(0);
        // Escaped as the attribute list's own signs must be.
        family.replace(QLatin1Char('\\'), QLatin1String("\\\\"))
            .replace(QLatin1Char(':'), QLatin1String("\\:"))
            .replace(QLatin1Char(','), QLatin1String("\\,"))
            .replace(QLatin1Char('='), QLatin1String("\\="))
            .replace(QLatin1Char(';'), QLatin1String("\\;"));
        QString attributes;
        if (!family.isEmpty())
            attributes += QStringLiteral("font-family:\"%1\";").arg(family);
        if (const int size = static_cast<int>(font.pointSizeF()); size > 0)
            attributes += QStringLiteral("font-size:%1pt;").arg(size);
        if (font.weight() == QFont::Normal)
            attributes += QStringLiteral("font-weight:normal;");
        else if (font.weight() == QFont::Bold)
            attributes += QStringLiteral("font-weight:bold;");
        else
            attributes += QStringLiteral("font-weight:%1;").arg(font.weight());
        attributes += font.italic() ? QStringLiteral("font-style:italic;")
                                    : QStringLiteral("font-style:normal;");
        attributes += QStringLiteral("text-position:baseline;text-align:left;");
        return attributes;
    }

    // QAccessibleEditableTextInterface
    void deleteText(int startOffset, int endOffset) override
    {
        replaceText(startOffset, endOffset, QString());
    }
    void insertText(int offset, const QString &text) override { replaceText(offset, offset, text); }
    void replaceText(int startOffset, int endOffset, const QString &text) override
    {
        if (takesInput())
            box()->replaceText(clamped(startOffset), clamped(endOffset), text);
    }

private:
    friend AccessibleSelection<ViewBoxAccessible>;

    ViewBox *box() const { return static_cast<ViewBox *>(widget()); }

    bool takesInput() const { return box()->isEnabled(); }
    bool hasSelected() const { return box()->hasSelection(); }
    std::pair<int, int> selectedOffsets() const
    {
        const ViewBox::Position start = box()->selectionStart();
        return {narrowed(start), narrowed(start + box()->selectionLength())};
    }
    void select(ViewBox::Position start, ViewBox::Position length)
    {
        box()->setSelection(start, length);
    }
    void deselect() { box()->setSelection(box()->caretPosition(), 0); }

    // An offset from the bus, as a place in the text.
    ViewBox::Position clamped(int offset) const
    {
        return std::clamp<ViewBox::Position>(offset, 0, box()->store().size());
    }
    // A place in the text, for the bus: a text longer than its 32 bits reach
    // is told as ending where they end.
    static int narrowed(ViewBox::Position position)
    {
        return static_cast<int>(
            std::clamp<ViewBox::Position>(position, -1, std::numeric_limits<int>::max()));
    }

    QString answer(ViewBox::Position from, ViewBox::Position to, int *startOffset,
                   int *endOffset) const
    {
        *startOffset = narrowed(from);
        *endOffset = narrowed(to);
        return box()->accessibleText(from, to);
    }
};

QAccessibleInterface *viewBoxFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String("rv::ViewBox") && object && object->isWidgetType())
        return new ViewBoxAccessible(static_cast<ViewBox *>(object));
    return nullptr;
}

} // namespace

void installViewBoxAccessibility()
{
    static const bool installed = [] {
        QAccessible::installFactory(viewBoxFactory);
        return true;
    }();
    (void)installed;
}

} // namespace rv
