// What assistive tools read and edit in a single-line text box: its text by
// character, word, sentence and line, its caret, selection and characters'
// places, answered from the box's public interface. The toolkit's own
// answers for a QLineEdit look for the end of the word or sentence at the end
// of the text forever (a screen reader asks just that on Ctrl+Left), which
// froze the whole program.
#include "lineeditaccessible.h"

#include "accessibleselection.h"

#include <QAccessibleWidget>
#include <QFontMetrics>
#include <QLineEdit>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <utility>

namespace rv {

namespace {

using Range = std::pair<int, int>;

// The unit of `type` in `text` that holds `offset` (0 <= offset < size):
// a character as the user sees one, a word or the run between two words, a
// sentence, or the whole line. Each step of the finder moves on, so the walk
// ends.
Range unitAt(const QString &text, int offset, QAccessible::TextBoundaryType type)
{
    const int size = static_cast<int>(text.size());
    QTextBoundaryFinder::BoundaryType kind = QTextBoundaryFinder::Grapheme;
    switch (type) {
    case QAccessible::CharBoundary:
        break;
    case QAccessible::WordBoundary:
        kind = QTextBoundaryFinder::Word;
        break;
    case QAccessible::SentenceBoundary:
        kind = QTextBoundaryFinder::Sentence;
        break;
    case QAccessible::LineBoundary:
    case QAccessible::ParagraphBoundary:
    case QAccessible::NoBoundary:
        return {0, size};
    }
    // A word's unit runs from where a word starts or ends to the next such
    // place, so the blanks and signs between two words are one unit.
    const auto counts = [](const QTextBoundaryFinder &finder) {
        return (finder.boundaryReasons() &
                (QTextBoundaryFinder::StartOfItem | QTextBoundaryFinder::EndOfItem)) != 0;
    };
    QTextBoundaryFinder finder(kind, text);
    finder.setPosition(offset);
    while (finder.position() > 0 && !(finder.isAtBoundary() && counts(finder))) {
        if (finder.toPreviousBoundary() < 0)
            finder.toStart();
    }
    const int start = static_cast<int>(finder.position());
    for (;;) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0 || next >= size)
            return {start, size};
        if (counts(finder))
            return {start, static_cast<int>(next)};
    }
}

class LineEditAccessible : public QAccessibleWidget,
                           public AccessibleSelection<LineEditAccessible>,
                           public QAccessibleEditableTextInterface
{
public:
    explicit LineEditAccessible(QLineEdit *edit)
        : QAccessibleWidget(edit, QAccessible::EditableText)
    {}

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
        if (edit()->isReadOnly())
            state.readOnly = true;
        else
            state.editable = true;
        state.passwordEdit = edit()->echoMode() != QLineEdit::Normal;
        state.selectableText = true;
        return state;
    }

    // The value is the text as shown: a password's masks, not its letters.
    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Value)
            return edit()->displayText();
        return QAccessibleWidget::text(kind);
    }
    void setText(QAccessible::Text kind, const QString &text) override
    {
        if (kind != QAccessible::Value)
            QAccessibleWidget::setText(kind, text);
        else if (takesEdits())
            edit()->setText(text);
    }

    // QAccessibleTextInterface
    int cursorPosition() const override { return edit()->cursorPosition(); }
    void setCursorPosition(int position) override
    {
        if (takesInput())
            edit()->setCursorPosition(clamped(position));
    }
    int characterCount() const override { return static_cast<int>(shown().size()); }
    QString text(int startOffset, int endOffset) const override
    {
        const QString all = shown();
        if (endOffset < 0)
            endOffset = static_cast<int>(all.size());
        const int start = clamped(startOffset);
        return all.mid(start, std::max(clamped(endOffset) - start, 0));
    }

    // At the end of the text the unit at the offset is the last one, as a
    // text box answers, except for a character: there is none there.
    QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int *startOffset,
                         int *endOffset) const override
    {
        const QString all = shown();
        return answer(all, at(all, offset, type), startOffset, endOffset);
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int *startOffset,
                             int *endOffset) const override
    {
        const QString all = shown();
        const int start = at(all, offset, type).first;
        return answer(all, start > 0 ? unitAt(all, start - 1, type) : Range(0, 0), startOffset,
                      endOffset);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType type, int *startOffset,
                            int *endOffset) const override
    {
        const QString all = shown();
        const int size = static_cast<int>(all.size());
        const int end = at(all, offset, type).second;
        return answer(all, end < size ? unitAt(all, end, type) : Range(size, size), startOffset,
                      endOffset);
    }

    // The box tells where its caret is drawn; every other character is
    // placed from there by the advances of the box's font.
    QRect characterRect(int offset) const override
    {
        const QString all = shown();
        if (offset < 0 || offset >= all.size())
            return {};
        const QRect caret = edit()->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        const QFontMetrics metrics(edit()->font());
        const int caretAt = std::clamp(edit()->cursorPosition(), 0, static_cast<int>(all.size()));
        const int x = caret.center().x() + metrics.horizontalAdvance(all.left(offset)) -
                      metrics.horizontalAdvance(all.left(caretAt));
        const QRect rect(x, caret.top(), metrics.horizontalAdvance(all.at(offset)), caret.height());
        return rect.translated(edit()->mapToGlobal(QPoint()));
    }
    int offsetAtPoint(const QPoint &point) const override
    {
        const QPoint local = edit()->mapFromGlobal(point);
        if (!edit()->rect().contains(local))
            return -1;
        // The box gives the caret place nearest the point: past the middle
        // of a character, the one after it.
        const int caret = edit()->cursorPositionAt(local);
        if (caret > 0 && characterRect(caret - 1).contains(point))
            return caret - 1;
        return caret < characterCount() ? caret : -1;
    }
    void scrollToSubstring(int startIndex, int endIndex) override
    {
        if (!takesInput())
            return;
        edit()->setCursorPosition(clamped(endIndex));
        edit()->setCursorPosition(clamped(startIndex));
    }
    // One format throughout, the box's: one run of no attributes of its own.
    QString attributes(int, int *startOffset, int *endOffset) const override
    {
        *startOffset = 0;
        *endOffset = characterCount();
        return {};
    }

    // QAccessibleEditableTextInterface: each as typing over a selection
    // would, so the box's own checks and its undo see it.
    void deleteText(int startOffset, int endOffset) override
    {
        replaceText(startOffset, endOffset, QString());
    }
    void insertText(int offset, const QString &text) override { replaceText(offset, offset, text); }
    void replaceText(int startOffset, int endOffset, const QString &text) override
    {
        if (!takesEdits())
            return;
        const int start = clamped(startOffset);
        const int end = std::max(clamped(endOffset), start);
        edit()->setSelection(start, end - start);
        edit()->insert(text);
    }

private:
    friend AccessibleSelection<LineEditAccessible>;

    QLineEdit *edit() const { return static_cast<QLineEdit *>(widget()); }
    // A disabled box takes nothing from a tool, as it takes no typing.
    bool takesInput() const { return edit()->isEnabled(); }
    bool takesEdits() const { return takesInput() && !edit()->isReadOnly(); }
    QString shown() const { return edit()->displayText(); }
    int clamped(int offset) const { return std::clamp(offset, 0, characterCount()); }
    bool hasSelected() const { return edit()->hasSelectedText(); }
    Range selectedOffsets() const { return {edit()->selectionStart(), edit()->selectionEnd()}; }
    void select(int start, int length) { edit()->setSelection(start, length); }
    void deselect() { edit()->deselect(); }

    static Range at(const QString &all, int offset, QAccessible::TextBoundaryType type)
    {
        const int size = static_cast<int>(all.size());
        offset = std::clamp(offset, 0, size);
        if (size == 0 || (offset == size && type == QAccessible::CharBoundary))
            return {size, size};
        return unitAt(all, std::min(offset, size - 1), type);
    }
    static QString answer(const QString &all, Range range, int *startOffset, int *endOffset)
    {
        *startOffset = range.first;
        *endOffset = range.second;
        return all.mid(range.first, range.second - range.first);
    }
};

QAccessibleInterface *lineEditFactory(const QString &className, QObject *object)
{
    // A spin box's own line edit is read through the spin box, as the
    // toolkit does it.
    if (className == QLatin1String("QLineEdit") && object && object->isWidgetType() &&
        object->objectName() != QLatin1String("qt_spinbox_lineedit"))
        return new LineEditAccessible(static_cast<QLineEdit *>(object));
    return nullptr;
}

} // namespace

void installLineEditAccessibility()
{
    static const bool installed = [] {
        QAccessible::installFactory(lineEditFactory);
        return true;
    }();
    (void)installed;
}

} // namespace rv
