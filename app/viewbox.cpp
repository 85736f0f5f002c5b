// The viewing box's core: its text, the caret and what follows every action, painting and events.

#include "viewbox.h"
#include "memoryroom.h"
#include "viewboxaccessible.h"
#include "viewboxshared.h"

#include <QAccessible>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QStyleHints>
#include <QTextLine>
#include <QtMath>

#include <algorithm>

namespace rv {

using namespace viewboxparts;

// The three callbacks let windows_ ask the box for its row measurements, which depend on its font
// and width. They capture `this`, so they must not outlive the box; as windows_ is a member, its
// own copies do not.
ViewBox::ViewBox(QWidget *parent)
    : QAbstractScrollArea(parent),
      windows_({[this](Position from, Position to) { return rowStarts(from, to); },
                [this](Position from, Position to) { return widerThanARow(from, to); },
                [this] { return fewestWiderThanARow(); }})
{
    installViewBoxAccessibility();
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    setInputMethodHints(Qt::ImhMultiLine);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAcceptDrops(true);
    setAcceptDrops(true);
    // The margins around the viewport are filled with the Window brush, so it is set to the Base
    // brush to match the text area.
    QPalette colours = palette();
    colours.setBrush(QPalette::Window, colours.brush(QPalette::Base));
    setPalette(colours);
    setAutoFillBackground(true);
    // Until the cache holds more than cachedLayouts entries, adding one moves none of the others.
    windowLayouts_.reserve(cachedLayouts);
}

ViewBox::~ViewBox() = default;

void ViewBox::setList(std::u16string list)
{
    // The buffer moves only when takeList() calls this lambda, by which time the preedit is
    // committed and the memory room is held.
    takeList([&] { return store_.adopt(std::move(list)); });
}

void ViewBox::setList(ListText list)
{
    takeList([&] { return store_.adopt(std::move(list)); });
}

void ViewBox::takeList(const std::function<TextStore::Change()> &adopt)
{
    // The store's adopt fails cleanly when memory runs out, and leaves the
    // box as it was; laying out and painting the new list could not. So the
    // room for that is held while the store takes the list.
    commitPreedit();
    MemoryRoom room;
    const TextStore::Change adopted = adopt();
    // Given back just before followChange(), so that the work on the new list can use it. If
    // adopt() throws, none of the lines from here on run, and caret, anchor and top keep their
    // values.
    room.release();
    // Reset before anything is laid out, because the old positions may lie past the end of the new
    // text.
    caret_ = anchor_ = top_ = 0;
    desiredX_ = -1;
    // The word and line kept from a double or triple click were positions in the old text.
    wordStart_ = wordEnd_ = blockStart_ = blockEnd_ = -1;
    followChange(adopted, true);
    ensureCaretVisible();
    // The caret is put at the start anew, and that is reported even where it
    // stood there before, as a text box does on an assignment: a screen
    // reader learns where it is in the new text.
    reportedCaret_ = reportedAnchor_ = -1;
    reportCaretAndSelection();
}

QString ViewBox::text() const
{
    return text(0, store_.size());
}

QString ViewBox::text(Position from, Position to) const
{
    // `to` is clamped against the clamped `from`, so a reversed range gives an empty string: in a
    // text of 10 units, 8 and 3 become 8 and 8.
    from = std::clamp<Position>(from, 0, store_.size());
    to = std::clamp<Position>(to, from, store_.size());
    QString copy;
    copy.reserve(static_cast<qsizetype>(to - from));
    store_.forEachRun(from, to, [&copy](std::u16string_view run) {
        copy.append(reinterpret_cast<const QChar *>(run.data()),
                    static_cast<qsizetype>(run.size()));
        return false;
    });
    return copy;
}

// Scrolls twice, with the caret first at the start and then at the end, so where both do not fit
// in the view the caret's end wins. Only the final state is reported.
void ViewBox::setSelection(Position start, Position length)
{
    commitPreedit();
    start = std::clamp<Position>(start, 0, store_.size());
    // In a text of 10 units, start 8 and length 5 give an end of 10. A negative length counts as 0
    // and leaves just a caret.
    const Position end =
        std::clamp<Position>(start + std::max<Position>(length, 0), start, store_.size());
    anchor_ = caret_ = start;
    desiredX_ = -1;
    ensureCaretVisible();
    caret_ = end;
    ensureCaretVisible();
    reportCaretAndSelection();
}

// Measures a line of an empty layout made with the box's font, so the text held plays no part. The
// height is rounded up so that a fractional line still fits whole.
int ViewBox::lineHeight() const
{
    QTextLayout empty(QString(), font(), viewport());
    empty.beginLayout();
    QTextLine line = empty.createLine();
    line.setLeadingIncluded(true);
    line.setLineWidth(viewport()->width());
    empty.endLayout();
    return qCeil(line.height());
}

void ViewBox::fitOneLine()
{
    const int line = lineHeight();
    const int inner = height() - 2 * frameWidth();
    // Never negative: a box lower than one line gets no top or bottom margin. With a height of 30,
    // a frame of 1 and a line of 17, inner is 28 and spare 11, split into 5 above and 6 below.
    const int spare = inner > line ? inner - line : 0;
    constexpr int side = 4;
    setViewportMargins(side, spare / 2, side, spare - spare / 2);
    // The side margins narrow the viewport, so rows may now start elsewhere.
    forgetWrapping();
}

// What follows every user action.

void ViewBox::setCaret(Position position, bool keepAnchor)
{
    // Only moves the caret: scrolling and reporting are left to the caller, through
    // ensureCaretVisible() and then reportCaretAndSelection(). With keepAnchor the selection
    // stretches from the old anchor; without it any selection collapses.
    caret_ = std::clamp<Position>(position, 0, store_.size());
    if (!keepAnchor)
        anchor_ = caret_;
    // The next Up or Down takes its x from the new caret position.
    desiredX_ = -1;
}

void ViewBox::ensureCaretVisible()
{
    ensureVisible(caret_);
}

// Compares caret and anchor with what was last reported, so several moves before one call give one
// report. Going from 5 and 5 to caret 8 and anchor 5 reports both a caret move and a selection
// change; a plain move from 5 to 8 reports only the caret.
void ViewBox::reportCaretAndSelection(bool forceSelectionEvent)
{
    const bool caretMoved = caret_ != reportedCaret_;
    const bool hadSelection = reportedCaret_ != reportedAnchor_;
    // Also true when a selection has just vanished, so listeners hear of that too.
    const bool selectionMoved =
        hasSelection() != hadSelection ||
        (hasSelection() && (caret_ != reportedCaret_ || anchor_ != reportedAnchor_));
    // Stored before the signals go out, so a slot that leads back here does not report the same
    // change again.
    reportedCaret_ = caret_;
    reportedAnchor_ = anchor_;
    if (caretMoved) {
        pageYValid_ = false;
        QAccessibleTextCursorEvent event(this, static_cast<int>(caret_));
        QAccessible::updateAccessibility(&event);
        emit cursorPositionChanged();
    }
    if (selectionMoved || forceSelectionEvent) {
        QAccessibleTextSelectionEvent event(this, static_cast<int>(anchor_),
                                            static_cast<int>(caret_));
        QAccessible::updateAccessibility(&event);
        emit selectionChanged();
    }
    // Has the input method ask for the caret's place and surroundings again.
    updateMicroFocus();
    viewport()->update();
}

// Starts a fresh blink cycle with the caret shown. Without the focus it leaves the caret off and
// the timer stopped.
void ViewBox::restartBlinking()
{
    blinkTimer_.stop();
    caretOn_ = hasFocus();
    if (!hasFocus())
        return;
    const int flash = QGuiApplication::styleHints()->cursorFlashTime();
    // The flash time covers one on and one off phase, so 1000 ms toggles the caret every 500 ms.
    // Below 2 the half would be 0 and the timer would fire without pause, so the caret stays
    // steady instead.
    if (flash >= 2)
        blinkTimer_.start(flash / 2, this);
}

// Events.

void ViewBox::paintEvent(QPaintEvent *)
{
    QPainter painter(viewport());
    painter.setPen(palette().text().color());
    const bool focused = hasFocus();
    const qreal height = viewport()->height();
    const qreal width = viewport()->width();
    const Position selectionFrom = selectionStart();
    const Position selectionTo = selectionFrom + selectionLength();
    QTextCharFormat selected;
    selected.setBackground(palette().brush(QPalette::Active, QPalette::Highlight));
    selected.setForeground(palette().brush(QPalette::Active, QPalette::HighlightedText));
    const Row caretRow = rowOf(caret_);
    Row row = topRow();
    qreal y = 0;
    // Walks the rows down from the top one until the view is full or the text ends. The first row
    // is drawn even if it is taller than the box, so the box is not left blank.
    for (bool first = true;; first = false) {
        const WindowLayout &entry = windowLayout(row.line, row.window);
        const QTextLine line = entry.layout->lineAt(row.row);
        // Only whole lines show: the box paints nothing of a line that would
        // not fit.
        if (!first && y + line.height() > height)
            break;
        const QRectF rect(0, y, width, line.height());
        // A row's y counts from the top of its window's layout, so it is taken off: a row at 34 in
        // its layout, shown at the top of the box, is drawn with an offset of -34.
        const QPointF offset(0, y - line.y());
        QList<QTextLayout::FormatRange> selections;
        // The selection shows only while the box has the focus.
        if (focused && selectionFrom < selectionTo && selectionFrom <= entry.end &&
            selectionTo > entry.start) {
            const int from = entry.toLayout(std::max(selectionFrom, entry.start));
            // A selected line break paints to the end of the line.
            int to = entry.toLayout(std::min(selectionTo, entry.end));
            // Only a window that ends where its line ends has a break after it; other windows of a
            // long line run straight on. For "abc" at 0 to 3 and a selection from 1 to 4, `to`
            // grows from 3 to 4.
            if (selectionTo > entry.end && entry.end == lineEndOf(entry.start))
                ++to;
            if (to > from)
                selections.append({from, to - from, selected});
        }
        painter.save();
        // The layout holds all the rows of its window; the clip keeps this pass to the one row at
        // hand.
        painter.setClipRect(rect);
        entry.layout->draw(&painter, offset, selections, rect);
        if (focused && caretOn_ && row == caretRow && !preeditHidesCaret_) {
            int at = entry.toLayout(caret_);
            // The composed text sits in the layout but not in the store, so a caret at its start
            // is moved on by the input method's own cursor offset.
            if (entry.preeditAt >= 0 && at == entry.preeditAt)
                at += preeditCursor_;
            entry.layout->drawCursor(&painter, offset, at, 1);
        }
        painter.restore();
        y += line.height();
        if (y >= height || !nextRow(row))
            break;
    }
    if (dropCaret_ >= 0) {
        // Where a drop would go, if it is in view.
        const Row dropRow = rowOf(dropCaret_);
        Row walk = topRow();
        qreal dropY = 0;
        // Follows the rows from the top again, at most 64 of them, and draws nothing if the drop
        // row is not met before the bottom of the view.
        for (int guard = 0; guard < 64; ++guard) {
            const QTextLine line = textLine(walk);
            if (walk == dropRow) {
                const WindowLayout &entry = windowLayout(walk.line, walk.window);
                entry.layout->drawCursor(&painter, QPointF(0, dropY - line.y()),
                                         entry.toLayout(dropCaret_), 1);
                break;
            }
            dropY += line.height();
            if (dropY >= height || !nextRow(walk))
                break;
        }
    }
}

void ViewBox::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    // A new width can change where every row breaks, so the cached layouts and window starts are
    // dropped.
    forgetWrapping();
}

void ViewBox::changeEvent(QEvent *event)
{
    QAbstractScrollArea::changeEvent(event);
    // Each of these can change glyph widths or how rows are laid out; other changes keep the
    // cached wrapping.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::LayoutDirectionChange ||
        event->type() == QEvent::StyleChange)
        forgetWrapping();
}

// Passing through edit() gathers whatever one key press changes into a single action.
void ViewBox::keyPressEvent(QKeyEvent *event)
{
    edit([this, event] { keyPress(event); });
}

void ViewBox::inputMethodEvent(QInputMethodEvent *event)
{
    edit([this, event] { inputMethod(event); });
}

void ViewBox::focusInEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusInEvent(event);
    restartBlinking();
    viewport()->update();
}

void ViewBox::focusOutEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusOutEvent(event);
    // The timer runs only while the box has the focus; focusInEvent() starts it again.
    blinkTimer_.stop();
    caretOn_ = false;
    viewport()->update();
}

void ViewBox::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == blinkTimer_.timerId()) {
        caretOn_ = !caretOn_;
        viewport()->update();
    } else if (event->timerId() == tripleClickTimer_.timerId()) {
        // A QBasicTimer repeats, so it is stopped at its first tick to work as a single time
        // limit.
        tripleClickTimer_.stop();
    } else if (event->timerId() == autoScrollTimer_.timerId()) {
        // A drag past the edge of the box moves on by itself.
        setCaret(hitTest(autoScrollPoint_), true);
        ensureCaretVisible();
        reportCaretAndSelection(true);
    } else {
        QAbstractScrollArea::timerEvent(event);
    }
}

} // namespace rv
