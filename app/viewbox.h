// The viewing box: a plain text view of its own over the text store.

#pragma once

#include "ratingview/text/store.h"
#include "viewboxwindows.h"

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QPoint>
#include <QString>
#include <QTextLayout>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QMenu;
class QMimeData;

namespace rv {

// The viewing box: a multi-line plain text box that edits a TextStore and
// lays out only the lines it shows, so that a list of a million lines opens
// in the time it takes to adopt it, and a line of many megabytes neither
// hangs the open nor a keystroke (such a line is laid out in windows of a
// few thousand units that start where its rows start, see LineWindows).
// Lines wrap at word boundaries, else anywhere, at the box's width, as a
// whole line's layout wraps them, and the box behaves to the
// keyboard, the mouse, the clipboard, input methods and assistive tools as a
// QPlainTextEdit with tab-changes-focus does. The selection shows only while
// the box has the focus; the caret blinks only then. Positions are 0-based,
// in UTF-16 units, with one '\n' a line break.
class ViewBox : public QAbstractScrollArea
{
    Q_OBJECT

public:
    using Position = TextStore::Position;

    explicit ViewBox(QWidget *parent = nullptr);
    ~ViewBox() override;

    // The window's error report: runs a handler and shows the error it
    // raises. Every user action that edits runs through it, so that an edit
    // that cannot get its memory, or would pass the added text's limit, is
    // reported and leaves the text, the caret, the selection and the undo
    // history as they were. Until one is set, such an error ends the program.
    using Reporter = std::function<void(const std::function<void()> &)>;
    void setReporter(Reporter reporter) { reporter_ = std::move(reporter); }

    // Replaces the whole text by `list`, taking its buffer over without a
    // copy, clears the undo history, puts the caret at the start and shows
    // the first line. textChanged() is emitted once, before this returns.
    // Throws std::bad_alloc, the box as it was, when memory runs short.
    void setList(std::u16string list);
    // The same for a list as the reader decodes it, kept as its one-byte
    // codes (see TextStore::adopt).
    void setList(ListText list);

    // The text as the box holds it, for reading in place (find reads it in
    // long runs). Valid until the next edit.
    const TextStore &store() const noexcept { return store_; }

    // Copies of the text (one '\n' a line break). Allocate.
    QString text() const;
    QString text(Position from, Position to) const;
    bool isEmpty() const noexcept { return store_.empty(); }

    // Selects [start, start + length) with the caret at its end and scrolls
    // the box so that the start, then the caret, is in view, as setting the
    // selection start and then its length does. Clamped to the text.
    void setSelection(Position start, Position length);
    Position selectionStart() const noexcept { return std::min(caret_, anchor_); }
    Position selectionLength() const noexcept
    {
        return std::max(caret_, anchor_) - std::min(caret_, anchor_);
    }
    Position caretPosition() const noexcept { return caret_; }
    Position anchorPosition() const noexcept { return anchor_; }
    bool hasSelection() const noexcept { return caret_ != anchor_; }

    // Makes the box show exactly one line of its font inside its frame, the
    // room left over as margins in the box's colour. Call after the font and
    // the size are set.
    void fitOneLine();
    // The height of one line of the box's font, leading included.
    int lineHeight() const;

    // The position where the visual line shown at the top of the box starts.
    Position firstVisiblePosition() const;
    // Where the caret is drawn, in the viewport's coordinates.
    QRect caretRect() const;
    // Whether the caret is drawn right now (it blinks while focused).
    bool caretShown() const noexcept { return hasFocus() && caretOn_; }

    // The undo, redo, cut, copy, paste, delete and select-all menu the box
    // shows on a right click. The caller owns it.
    QMenu *createStandardContextMenu();

    // Accessibility's view of the text (positions clamped to the text).
    QString accessibleText(Position from, Position to) const;
    // [start, end) of the unit of `boundary` (a QAccessible::TextBoundaryType)
    // around `offset`, the way a QPlainTextEdit answers it: a line is the
    // visual line. {-1, -1} for a boundary type it does not know.
    std::pair<Position, Position> accessibleBoundaries(Position offset, int boundary) const;
    // The rectangle of the character at `offset` in global coordinates, empty
    // when the box does not show it; the offset under a global point in the
    // box, or -1. Each costs what the rows in view cost, wherever it points.
    QRect characterRect(Position offset) const;
    Position offsetAt(QPoint global) const;
    // What input methods ask: the caret's window of its line, as a plain
    // text box gives its paragraph.
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

    // Replaces [from, to) as typing would, as one undo step.
    void replaceText(Position from, Position to, const QString &with);

public slots:
    void undo();
    void redo();
    void cut();
    void copy();
    void paste();
    void selectAll();
    void deleteSelection();

signals:
    // Once per change of the text, inside the change.
    void textChanged();
    void cursorPositionChanged();
    void selectionChanged();

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    // What both setList()s do around the store's adopt.
    void takeList(const std::function<TextStore::Change()> &adopt);
    // A visual line: line `line` of the text, its window that starts at
    // `window` (a long line is laid out in windows), line `row` of that
    // window's layout.
    struct Row
    {
        Position line = 0;
        Position window = 0;
        int row = 0;
        bool operator==(const Row &) const = default;
    };
    // One laid-out window of a line, with the input method's preedit text if
    // the caret is in it.
    struct WindowLayout
    {
        Position line = 0;
        Position start = 0; // where the window starts in the text
        Position end = 0;
        int preeditAt = -1; // window-relative, -1 without preedit
        int preeditLength = 0;
        std::uint64_t used = 0; // layoutClock_ at its last use: the oldest goes first
        std::unique_ptr<QTextLayout> layout;

        int toLayout(Position position) const;
        Position fromLayout(int offset) const;
    };
    enum class Move {
        Left,
        Right,
        WordLeft,
        WordRight,
        StartOfLine,
        EndOfLine,
        StartOfBlock,
        EndOfBlock,
        Start,
        End,
        Up,
        Down,
    };

    // Windows of a line.
    LineWindows::Window windowOf(Position line, Position position) const;
    const WindowLayout &windowLayout(Position line, Position window) const;
    // Lays `layout` out in rows as the box shows them.
    void wrap(QTextLayout &layout) const;
    std::vector<Position> rowStarts(Position from, Position to) const;
    bool widerThanARow(Position from, Position to) const;
    Position fewestWiderThanARow() const;
    // The layouts kept; with forgetWrapping(), also where windows start.
    void forgetLayouts();
    void forgetWrapping();

    // Visual lines.
    Row rowOf(Position position) const;
    bool nextRow(Row &row) const;
    bool previousRow(Row &row) const;
    QTextLine textLine(const Row &row) const;
    Position rowStart(const Row &row) const;
    Row topRow() const;
    void setTop(const Row &row);
    int wholeRowsInView() const;
    // [from, to) of the text on the rows the box paints.
    std::pair<Position, Position> shownSpan() const;
    // Whether the rows from `row` to the end all fit in the view: scrolling
    // down from there would show nothing new.
    bool endFitsInViewFrom(Row row) const;

    // Cursor movement as a text cursor does it.
    Position nextPosition(Position position, QTextLayout::CursorMode mode) const;
    Position previousPosition(Position position, QTextLayout::CursorMode mode) const;
    // Whether a caret moving by words stops at `position`, inside a line:
    // at the start of a word or of a run of word separators.
    bool wordStopsAt(Position position) const;
    bool startOfWord(Position &position) const;
    bool endOfWord(Position &position) const;
    Position lineStartOf(Position position) const;
    Position lineEndOf(Position position) const;
    // Where End puts the caret from `position`: the end of its visual line.
    Position endOfVisualLine(Position position) const;
    // Where a caret at `position` is drawn, in the viewport's coordinates.
    QRect positionRect(Position position) const;
    bool move(Move move, bool keepAnchor);
    qreal caretX() const;
    Position hitTest(QPointF point) const;

    // Editing. Every user action that edits runs through edit(), every
    // change of the text through replaceRange().
    void edit(const std::function<void()> &action);
    void keyPress(QKeyEvent *event);
    void inputMethod(QInputMethodEvent *event);
    void drop(QDropEvent *event);
    void replaceRange(Position from, Position to, std::u16string_view with, bool merge);
    void followChange(const TextStore::Change &change, bool assigned = false);
    // Undoes or redoes one step of the store (`step` is TextStore::undo or
    // TextStore::redo) as a user action, and shows what it gave back, if
    // anything: its text, caret and anchor.
    void restoreStep(std::optional<TextStore::Restored> (TextStore::*step)());
    void endBatch();
    void removeSelection();
    void insertText(const QString &text, bool merge);
    void insertFromMimeData(const QMimeData *source);
    QMimeData *selectionMimeData() const;
    void setClipboardSelection();

    // What follows every user action.
    void setCaret(Position position, bool keepAnchor = false);
    void ensureCaretVisible();
    void ensureVisible(Position position);
    void reportCaretAndSelection(bool forceSelectionEvent = false);
    void pageUpDown(bool down, bool keepAnchor);
    void extendWordwise(Position position, qreal x);
    void extendLinewise(Position position);
    void commitPreedit();
    void startDrag();
    void restartBlinking();

    TextStore store_;
    Reporter reporter_;
    Position caret_ = 0;
    Position anchor_ = 0;
    qreal desiredX_ = -1; // the x that Up and Down keep; -1: take the caret's
    Position top_ = 0;    // a position on the visual line at the top

    mutable LineWindows windows_;
    mutable std::vector<WindowLayout> windowLayouts_;
    mutable std::uint64_t layoutClock_ = 0;
    std::uint64_t layoutGeneration_ = 0; // counts the times windowLayouts_ is cleared
    // What shownSpan() found, for the view it found it in.
    struct Shown
    {
        std::uint64_t generation = ~std::uint64_t{0};
        Position top = -1;
        Position from = 0;
        Position to = 0;
    };
    mutable Shown shown_;

    // The input method's text being composed at the caret.
    QString preedit_;
    int preeditCursor_ = 0;
    bool preeditHidesCaret_ = false;
    QList<QTextLayout::FormatRange> preeditFormats_;

    // The mouse.
    bool mousePressed_ = false;
    bool mightStartDrag_ = false;
    QPoint pressPoint_;
    Position wordStart_ = -1, wordEnd_ = -1;   // the word a double click selected
    Position blockStart_ = -1, blockEnd_ = -1; // the line a triple click selected
    QBasicTimer tripleClickTimer_;
    QPointF tripleClickPoint_;
    QBasicTimer autoScrollTimer_;
    QPoint autoScrollPoint_;
    int wheelRemainder_ = 0;
    Position dropCaret_ = -1;
    bool dragging_ = false;

    // Page Up and Page Down keep the caret's height in the box.
    bool pageYValid_ = false;
    int pageRowOffset_ = 0;

    // Edits of one action: one undo step, one textChanged().
    int batch_ = 0;
    bool batchOpen_ = false;
    bool changePending_ = false;
    Position batchCaret_ = -1;

    QBasicTimer blinkTimer_;
    bool caretOn_ = false;

    // What reportCaretAndSelection() last reported.
    Position reportedCaret_ = 0;
    Position reportedAnchor_ = 0;
};

} // namespace rv
