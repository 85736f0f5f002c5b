// The viewing box's core: its text, the caret and what follows every action, painting and events.

#include "viewbox.h"
#include "memoryroom.h"
#include "viewboxaccessible.h"
#include "viewboxshared.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleHints>
#include <QTextBoundaryFinder>
#include <QTextLine>
#include <QWheelEvent>
#include <QtMath>

#include <algorithm>

namespace rv {

using namespace viewboxparts;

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
    QPalette colours = palette();
    colours.setBrush(QPalette::Window, colours.brush(QPalette::Base));
    setPalette(colours);
    setAutoFillBackground(true);
    laid_.reserve(cachedLayouts);
}

ViewBox::~ViewBox() = default;

void ViewBox::setList(std::u16string list)
{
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
    room.release();
    caret_ = anchor_ = top_ = 0;
    desiredX_ = -1;
    wordStart_ = wordEnd_ = blockStart_ = blockEnd_ = -1;
    changed(adopted, true);
    ensureCaretVisible();
    // The caret is put at the start anew, and that is reported even where it
    // stood there before, as a text box does on an assignment: a screen
    // reader learns where it is in the new text.
    reportedCaret_ = reportedAnchor_ = -1;
    settle();
}

QString ViewBox::text() const
{
    return text(0, store_.size());
}

QString ViewBox::text(Position from, Position to) const
{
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

void ViewBox::setSelection(Position start, Position length)
{
    commitPreedit();
    start = std::clamp<Position>(start, 0, store_.size());
    const Position end =
        std::clamp<Position>(start + std::max<Position>(length, 0), start, store_.size());
    anchor_ = caret_ = start;
    desiredX_ = -1;
    ensureCaretVisible();
    caret_ = end;
    ensureCaretVisible();
    settle();
}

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
    const int spare = inner > line ? inner - line : 0;
    constexpr int side = 4;
    setViewportMargins(side, spare / 2, side, spare - spare / 2);
    forgetWrapping();
}

// What follows every user action.

void ViewBox::setCaret(Position position, bool keepAnchor)
{
    caret_ = std::clamp<Position>(position, 0, store_.size());
    if (!keepAnchor)
        anchor_ = caret_;
    desiredX_ = -1;
}

void ViewBox::ensureCaretVisible()
{
    ensureVisible(caret_);
}

void ViewBox::settle(bool forceSelectionEvent)
{
    const bool caretMoved = caret_ != reportedCaret_;
    const bool hadSelection = reportedCaret_ != reportedAnchor_;
    const bool selectionMoved =
        hasSelection() != hadSelection ||
        (hasSelection() && (caret_ != reportedCaret_ || anchor_ != reportedAnchor_));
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
    updateMicroFocus();
    viewport()->update();
}

void ViewBox::restartBlinking()
{
    blinkTimer_.stop();
    caretOn_ = hasFocus();
    if (!hasFocus())
        return;
    const int flash = QGuiApplication::styleHints()->cursorFlashTime();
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
    for (bool first = true;; first = false) {
        const Laid &entry = laid(row.line, row.window);
        const QTextLine line = entry.layout->lineAt(row.row);
        // Only whole lines show: the box paints nothing of a line that would
        // not fit.
        if (!first && y + line.height() > height)
            break;
        const QRectF rect(0, y, width, line.height());
        const QPointF offset(0, y - line.y());
        QList<QTextLayout::FormatRange> selections;
        // The selection shows only while the box has the focus.
        if (focused && selectionFrom < selectionTo && selectionFrom <= entry.end &&
            selectionTo > entry.start) {
            const int from = entry.toLayout(std::max(selectionFrom, entry.start));
            // A selected line break paints to the end of the line.
            int to = entry.toLayout(std::min(selectionTo, entry.end));
            if (selectionTo > entry.end && entry.end == lineEndOf(entry.start))
                ++to;
            if (to > from)
                selections.append({from, to - from, selected});
        }
        painter.save();
        painter.setClipRect(rect);
        entry.layout->draw(&painter, offset, selections, rect);
        if (focused && caretOn_ && row == caretRow && !preeditHidesCaret_) {
            int at = entry.toLayout(caret_);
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
        for (int guard = 0; guard < 64; ++guard) {
            const QTextLine line = textLine(walk);
            if (walk == dropRow) {
                const Laid &entry = laid(walk.line, walk.window);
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
    forgetWrapping();
}

void ViewBox::changeEvent(QEvent *event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::LayoutDirectionChange ||
        event->type() == QEvent::StyleChange)
        forgetWrapping();
}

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
        tripleClickTimer_.stop();
    } else if (event->timerId() == autoScrollTimer_.timerId()) {
        // A drag past the edge of the box moves on by itself.
        setCaret(hitTest(autoScrollPoint_), true);
        ensureCaretVisible();
        settle(true);
    } else {
        QAbstractScrollArea::timerEvent(event);
    }
}

void ViewBox::mousePressEvent(QMouseEvent *event)
{
    const QPointF point = event->position();
    pressPoint_ = point.toPoint();
    mightStartDrag_ = false;
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    commitPreedit();
    mousePressed_ = true;
    if (tripleClickTimer_.isActive() && (point - tripleClickPoint_).toPoint().manhattanLength() <
                                            QApplication::startDragDistance()) {
        // The third click selects the whole line with its break.
        blockStart_ = lineStartOf(caret_);
        blockEnd_ = nextPosition(lineEndOf(caret_), QTextLayout::SkipCharacters);
        anchor_ = blockStart_;
        caret_ = blockEnd_;
        desiredX_ = -1;
        tripleClickTimer_.stop();
    } else {
        const Position position = hitTest(point);
        if (event->modifiers() == Qt::ShiftModifier) {
            if (blockStart_ >= 0 && blockStart_ != blockEnd_)
                extendLinewise(position);
            else if (wordStart_ >= 0 && wordStart_ != wordEnd_)
                extendWordwise(position, point.x());
            else
                setCaret(position, true);
        } else {
            if (hasSelection() && position >= selectionStart() &&
                position <= selectionStart() + selectionLength()) {
                mightStartDrag_ = true;
                return;
            }
            setCaret(position);
            wordStart_ = wordEnd_ = blockStart_ = blockEnd_ = -1;
        }
    }
    ensureCaretVisible();
    settle();
}

void ViewBox::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    const QPointF point = event->position();
    if (mightStartDrag_) {
        if ((point.toPoint() - pressPoint_).manhattanLength() > QApplication::startDragDistance())
            startDrag();
        return;
    }
    if (!mousePressed_)
        return;
    autoScrollPoint_ = point.toPoint();
    if (viewport()->rect().contains(autoScrollPoint_))
        autoScrollTimer_.stop();
    else if (!autoScrollTimer_.isActive())
        autoScrollTimer_.start(100, this);
    const Position position = hitTest(point);
    if (blockStart_ >= 0 && blockStart_ != blockEnd_)
        extendLinewise(position);
    else if (wordStart_ >= 0 && wordStart_ != wordEnd_)
        extendWordwise(position, point.x());
    else {
        caret_ = position;
        desiredX_ = -1;
    }
    settle(true);
}

void ViewBox::mouseReleaseEvent(QMouseEvent *event)
{
    autoScrollTimer_.stop();
    const QPointF point = event->position();
    if (mightStartDrag_ && event->button() == Qt::LeftButton) {
        mousePressed_ = false;
        mightStartDrag_ = false;
        setCaret(hitTest(point));
        settle();
        return;
    }
    if (mousePressed_) {
        mousePressed_ = false;
        setClipboardSelection();
        settle(true);
    } else if (event->button() == Qt::MiddleButton &&
               QGuiApplication::clipboard()->supportsSelection()) {
        // The X11 primary selection, pasted where the middle button is let go.
        edit([this, point] {
            setCaret(hitTest(point));
            insertFromMimeData(QGuiApplication::clipboard()->mimeData(QClipboard::Selection));
            ensureCaretVisible();
            settle();
        });
    }
}

void ViewBox::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    mightStartDrag_ = false;
    commitPreedit();
    const QPointF point = event->position();
    setCaret(hitTest(point));
    const Row row = rowOf(caret_);
    if (textLine(row).textLength() > 0) {
        Position start = caret_;
        startOfWord(start);
        Position end = start;
        endOfWord(end);
        anchor_ = start;
        caret_ = end;
    }
    wordStart_ = anchor_;
    wordEnd_ = caret_;
    tripleClickPoint_ = point;
    tripleClickTimer_.start(QApplication::doubleClickInterval(), this);
    settle();
    setClipboardSelection();
}

void ViewBox::extendWordwise(Position position, qreal x)
{
    // Within the word first double-clicked, that word stays selected.
    if (position >= wordStart_ && position <= wordEnd_) {
        anchor_ = wordStart_;
        caret_ = wordEnd_;
        return;
    }
    Position start = position;
    if (!startOfWord(start))
        return;
    const Row startRow = rowOf(start);
    const Laid &startEntry = laid(startRow.line, startRow.window);
    const QTextLine line = startEntry.layout->lineAt(startRow.row);
    const qreal startX = line.cursorToX(startEntry.toLayout(start));
    Position end = start;
    if (!endOfWord(end))
        return;
    const Row endRow = rowOf(end);
    if (!(endRow == startRow) || end == start)
        return;
    const qreal endX = line.cursorToX(startEntry.toLayout(end));
    if (x < startX || x > endX)
        return;
    anchor_ = position < wordEnd_ ? wordEnd_ : wordStart_;
    caret_ = x - startX < endX - x ? start : end;
    desiredX_ = -1;
}

void ViewBox::extendLinewise(Position position)
{
    if (position >= blockStart_ && position <= blockEnd_) {
        anchor_ = blockStart_;
        caret_ = blockEnd_;
        return;
    }
    if (position < blockEnd_) {
        anchor_ = blockEnd_;
        caret_ = lineStartOf(position);
    } else {
        anchor_ = blockStart_;
        caret_ = nextPosition(lineEndOf(position), QTextLayout::SkipCharacters);
    }
    desiredX_ = -1;
}

void ViewBox::startDrag()
{
    mousePressed_ = false;
    mightStartDrag_ = false;
    auto *drag = new QDrag(this);
    drag->setMimeData(selectionMimeData());
    dragging_ = true;
    const Qt::DropAction action = drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
    dragging_ = false;
    // A move to another program takes the text away from here; a move
    // within the box was done by the drop.
    if (action == Qt::MoveAction && drag->target() != this && drag->target() != viewport()) {
        edit([this] {
            removeSelection();
            settle();
        });
    }
}

void ViewBox::wheelEvent(QWheelEvent *event)
{
    // A notch scrolls by the system's lines, at most a page: one line in a
    // box one line high.
    const int delta = event->angleDelta().y();
    if (delta == 0 || (event->modifiers() & Qt::ControlModifier)) {
        event->ignore();
        return;
    }
    const int page = wholeRowsInView();
    wheelRemainder_ += delta * QApplication::wheelScrollLines();
    int steps = wheelRemainder_ / 120;
    wheelRemainder_ -= steps * 120;
    // Turning the wheel away from the user moves the text down: earlier lines.
    steps = std::clamp(-steps, -page, page);
    Row top = topRow();
    for (; steps > 0; --steps) {
        // Not past the point where the last line shows at the bottom.
        if (restShowsFrom(top) || !nextRow(top))
            break;
    }
    for (; steps < 0; ++steps)
        if (!previousRow(top))
            break;
    setTop(top);
    event->accept();
}

void ViewBox::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasText())
        event->acceptProposedAction();
    else
        event->ignore();
}

void ViewBox::dragMoveEvent(QDragMoveEvent *event)
{
    if (!event->mimeData()->hasText()) {
        event->ignore();
        return;
    }
    dropCaret_ = hitTest(event->position());
    viewport()->update();
    event->acceptProposedAction();
}

void ViewBox::dragLeaveEvent(QDragLeaveEvent *)
{
    dropCaret_ = -1;
    viewport()->update();
}

void ViewBox::dropEvent(QDropEvent *event)
{
    edit([this, event] { drop(event); });
}

void ViewBox::drop(QDropEvent *event)
{
    dropCaret_ = -1;
    if (!event->mimeData()->hasText()) {
        event->ignore();
        return;
    }
    Position at = hitTest(event->position());
    batchCaret_ = at; // the undo of a drop puts the caret where it was dropped
    {
        // Taking the selection away and putting it down is one step.
        const ViewBoxBatch batch(batch_);
        if (event->dropAction() == Qt::MoveAction && dragging_ && hasSelection()) {
            const Position from = selectionStart();
            const Position to = from + selectionLength();
            if (at >= to)
                at -= to - from;
            else if (at > from)
                at = from;
            removeSelection();
        }
        setCaret(at);
        insertFromMimeData(event->mimeData());
    }
    endBatch();
    batchCaret_ = -1;
    event->acceptProposedAction();
    ensureCaretVisible();
    settle();
}

// Accessibility's view.

QString ViewBox::accessibleText(Position from, Position to) const
{
    return text(from, to);
}

std::pair<ViewBox::Position, ViewBox::Position> ViewBox::accessibleBoundaries(Position offset,
                                                                              int boundary) const
{
    const Position count = store_.size();
    offset = std::clamp<Position>(offset, 0, count);
    switch (static_cast<QAccessible::TextBoundaryType>(boundary)) {
    case QAccessible::CharBoundary:
        return {offset, nextPosition(offset, QTextLayout::SkipCharacters)};
    case QAccessible::WordBoundary: {
        Position start = offset;
        startOfWord(start);
        Position end = start;
        endOfWord(end);
        return {start, end};
    }
    case QAccessible::SentenceBoundary: {
        const auto [from, to] = windowOf(store_.lineOf(offset), offset);
        const QString window = text(from, to);
        QTextBoundaryFinder sentences(QTextBoundaryFinder::Sentence, window);
        const auto within = static_cast<qsizetype>(offset - from);
        sentences.setPosition(within);
        qsizetype previous = within;
        if (!(sentences.boundaryReasons() & QTextBoundaryFinder::StartOfItem))
            previous = sentences.toPreviousBoundary();
        const qsizetype next = sentences.toNextBoundary();
        return {previous != -1 ? from + previous : from, next != -1 ? from + next : to};
    }
    case QAccessible::LineBoundary:
        return {rowStart(rowOf(offset)), endOfVisualLine(offset)};
    case QAccessible::ParagraphBoundary:
        return {lineStartOf(offset), lineEndOf(offset)};
    case QAccessible::NoBoundary:
        return {0, count};
    }
    return {-1, -1};
}

std::pair<ViewBox::Position, ViewBox::Position> ViewBox::shownSpan() const
{
    // Kept until the view moves or a layout is made anew, so that a tool that
    // asks for each character of a long range in turn gets each answer off
    // the screen for two comparisons.
    if (shown_.generation != layoutGeneration_ || shown_.top != top_) {
        // The rows paintEvent() paints: the first, and each further one that
        // fits whole.
        const qreal height = viewport()->height();
        Row row = topRow();
        const Position from = rowStart(row);
        Position to = store_.size();
        for (qreal y = 0;;) {
            y += textLine(row).height();
            Row next = row;
            if (!nextRow(next))
                break;
            if (y + textLine(next).height() > height) {
                to = rowStart(next);
                break;
            }
            row = next;
        }
        shown_ = {layoutGeneration_, top_, from, to};
    }
    return {shown_.from, shown_.to};
}

QRect ViewBox::characterRect(Position offset) const
{
    // Only a character the box shows has a place worth giving, as a plain
    // text box gives none for a line it has not laid out; the rest is
    // answered without laying anything out.
    if (offset < 0 || offset >= store_.size())
        return {};
    const auto [shownFrom, shownTo] = shownSpan();
    if (offset < shownFrom || offset >= shownTo)
        return {};
    const Row target = rowOf(offset);
    // The target is on a shown row, so this walks a few rows at most.
    qreal y = 0;
    for (Row walk = topRow(); !(walk == target);) {
        y += textLine(walk).height();
        if (!nextRow(walk))
            break;
    }
    const Laid &entry = laid(target.line, target.window);
    const QTextLine line = entry.layout->lineAt(target.row);
    const int at = entry.toLayout(offset);
    const qreal x = line.cursorToX(at);
    // As a text box places a character: its font's height, standing on the
    // line's baseline, as wide as its advance.
    const QFontMetrics metrics(font());
    // A line break takes no room, as in a text box.
    const char16_t unit = store_.at(offset);
    const int width = unit == u'\n' ? 0 : metrics.horizontalAdvance(QChar(unit));
    const QRect rect(static_cast<int>(x),
                     static_cast<int>(y + line.ascent() + metrics.descent() - metrics.height()),
                     width, metrics.height());
    return rect.translated(viewport()->mapToGlobal(QPoint()));
}

ViewBox::Position ViewBox::offsetAt(QPoint global) const
{
    // A point off the box is over no character; looking for one there would
    // lay out every line between it and the view.
    const QPoint point = viewport()->mapFromGlobal(global);
    if (!viewport()->rect().contains(point))
        return -1;
    return hitTest(point);
}

} // namespace rv
