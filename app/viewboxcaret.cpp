// The viewing box's caret moves: characters, words, lines and the move table.

#include "viewbox.h"

#include <QTextLine>

#include <algorithm>

namespace rv {

namespace {

// Works out where the caret goes for steps by character, word, visual line, whole line and whole
// text, on lines that may be laid out in several windows. The layouts decide the steps inside a
// window, the store's text decides whether a word really ends where a window does, and the line
// break between two lines is stepped over by hand. The position functions only compute; move()
// alone writes the caret, the anchor and the x that vertical moves share, and it neither scrolls
// nor reports the change.
bool isSpace(char16_t unit)
{
    return QChar(unit).isSpace();
}

// The characters a text cursor treats as words of their own.
bool isWordSeparator(char16_t unit)
{
    // A character not listed, such as the underscore, belongs to an ordinary word, so "a_b" is one
    // word and "a-b" is three.
    switch (unit) {
    case u'.':
    case u',':
    case u'?':
    case u'!':
    case u'@':
    case u'#':
    case u'$':
    case u':':
    case u';':
    case u'-':
    case u'<':
    case u'>':
    case u'[':
    case u']':
    case u'(':
    case u')':
    case u'{':
    case u'}':
    case u'=':
    case u'/':
    case u'+':
    case u'%':
    case u'&':
    case u'^':
    case u'*':
    case u'\'':
    case u'"':
    case u'`':
    case u'~':
    case u'|':
    case u'\\':
        return true;
    default:
        return false;
    }
}

} // namespace

// Cursor movement, the way a text cursor moves in a plain text document.

ViewBox::Position ViewBox::nextPosition(Position position, QTextLayout::CursorMode mode) const
{
    if (position >= store_.size())
        return store_.size();
    const Position line = store_.lineOf(position);
    const Position end = store_.lineStart(line) + store_.lineLength(line);
    // The line break is in no line's layout, so the step over it to the next line's start is made
    // here.
    if (position == end)
        return position + 1;
    for (;;) {
        const WindowLayout &entry = windowLayout(line, windowOf(line, position).start);
        const Position next =
            entry.fromLayout(entry.layout->nextCursorPosition(entry.toLayout(position), mode));
        // A window's end inside a word is no end of the word.
        if (mode != QTextLayout::SkipWords || next != entry.end || next == end || wordStopsAt(next))
            return next;
        // With a window ending at 4000 inside a word that runs from 3990 to 4010, the first pass
        // stops at 4000 and the next goes on from there in the following window.
        position = next;
    }
}

ViewBox::Position ViewBox::previousPosition(Position position, QTextLayout::CursorMode mode) const
{
    if (position <= 0)
        return 0;
    const Position line = store_.lineOf(position);
    const Position start = store_.lineStart(line);
    if (position == start)
        return position - 1;
    for (;;) {
        // At a window's start, the window before has the text before.
        const WindowLayout &entry = windowLayout(line, windowOf(line, position - 1).start);
        const Position previous =
            entry.fromLayout(entry.layout->previousCursorPosition(entry.toLayout(position), mode));
        // Mirrors nextPosition(). The tests for the line's start come before wordStopsAt(), which
        // reads the unit before its position.
        if (mode != QTextLayout::SkipWords || previous != entry.start || previous == start ||
            wordStopsAt(previous))
            return previous;
        position = previous;
    }
}

bool ViewBox::wordStopsAt(Position position) const
{
    const char16_t before = store_.at(position - 1);
    const char16_t at = store_.at(position);
    // In "a, b" this holds at 1 (separator after letter) and 3 (letter after space), but not at 2,
    // a space. Needs a unit on both sides of the position.
    return !isSpace(at) && (isSpace(before) || isWordSeparator(before) != isWordSeparator(at));
}

bool ViewBox::startOfWord(Position &position) const
{
    const Position line = store_.lineOf(position);
    const Position start = store_.lineStart(line);
    const Position length = store_.lineLength(line);
    const Position relative = position - start;
    if (relative == 0)
        return true;
    const char16_t before = store_.at(position - 1);
    // At the line's end after a space or a separator there is no word to go back to; the position
    // is left as it was.
    if (relative == length && (isSpace(before) || isWordSeparator(before)))
        return false;
    // Starting one unit further on keeps a position already at a word's start in place: in "ab
    // cd", 3 is searched from 4 and stays 3, where a search from 3 would give 0.
    position =
        previousPosition(relative < length ? position + 1 : position, QTextLayout::SkipWords);
    return true;
}

bool ViewBox::endOfWord(Position &position) const
{
    const Position line = store_.lineOf(position);
    const Position end = store_.lineStart(line) + store_.lineLength(line);
    if (position >= end)
        return false;
    // A word of separators, or one of the rest up to a space or a separator.
    // Read run by run, not unit by unit: a word can be a whole line of
    // millions of units.
    const bool separators = isWordSeparator(store_.at(position));
    store_.forEachRun(position, end, [&](std::u16string_view run) {
        for (const char16_t unit : run) {
            // Returning true ends the reading. On a space nothing is counted, so the position
            // stays put and the result is still true.
            if (separators ? !isWordSeparator(unit) : isSpace(unit) || isWordSeparator(unit))
                return true;
            ++position;
        }
        return false;
    });
    return true;
}

ViewBox::Position ViewBox::lineStartOf(Position position) const
{
    return store_.lineStart(store_.lineOf(position));
}

ViewBox::Position ViewBox::lineEndOf(Position position) const
{
    const Position line = store_.lineOf(position);
    return store_.lineStart(line) + store_.lineLength(line);
}

ViewBox::Position ViewBox::endOfVisualLine(Position position) const
{
    const Row row = rowOf(position);
    const WindowLayout &entry = windowLayout(row.line, row.window);
    const QTextLine line = entry.layout->lineAt(row.row);
    if (line.textLength() == 0)
        return lineEndOf(position);
    Position end = std::min(entry.fromLayout(line.textStart() + line.textLength()), store_.size());
    // A wrapped line ends before the space it broke at.
    if ((row.row < entry.layout->lineCount() - 1 || entry.end < lineEndOf(entry.start)) &&
        end > 0 && isSpace(store_.at(end - 1)))
        --end;
    return end;
}

qreal ViewBox::caretX() const
{
    const Row row = rowOf(caret_);
    const WindowLayout &entry = windowLayout(row.line, row.window);
    return entry.layout->lineAt(row.row).cursorToX(entry.toLayout(caret_));
}

bool ViewBox::move(Move move, bool keepAnchor)
{
    const Position position = caret_;
    Position next = position;
    bool keepX = false;
    switch (move) {
    case Move::Left:
        // Without extending, a selection collapses to its edge instead of stepping: with 3 to 7
        // selected, Left gives 3 and Right gives 7.
        next = !keepAnchor && hasSelection()
                   ? selectionStart()
                   : previousPosition(position, QTextLayout::SkipCharacters);
        break;
    case Move::Right:
        next = !keepAnchor && hasSelection() ? selectionStart() + selectionLength()
                                             : nextPosition(position, QTextLayout::SkipCharacters);
        break;
    case Move::WordLeft:
        next = previousPosition(position, QTextLayout::SkipWords);
        break;
    case Move::WordRight:
        next = nextPosition(position, QTextLayout::SkipWords);
        break;
    case Move::StartOfLine:
        next = rowStart(rowOf(position));
        break;
    case Move::EndOfLine:
        next = endOfVisualLine(position);
        break;
    case Move::StartOfBlock:
        next = lineStartOf(position);
        break;
    case Move::EndOfBlock:
        next = lineEndOf(position);
        break;
    case Move::Start:
        next = 0;
        break;
    case Move::End:
        next = store_.size();
        break;
    case Move::Up:
    case Move::Down: {
        // Taken only on the first of a run of vertical moves, so that passing through a short row
        // does not lose the original column.
        if (desiredX_ < 0)
            desiredX_ = caretX();
        Row row = rowOf(position);
        // No row that way: the caret and anchor stay, and this is the one case that returns false.
        // Other moves return true even if the caret is already where they lead.
        if (!(move == Move::Up ? previousRow(row) : nextRow(row)))
            return false;
        const WindowLayout &entry = windowLayout(row.line, row.window);
        next = entry.fromLayout(entry.layout->lineAt(row.row).xToCursor(desiredX_));
        keepX = true;
        break;
    }
    }
    caret_ = next;
    if (!keepAnchor)
        anchor_ = next;
    // Any other move drops the kept x, and the next Up or Down measures it afresh from the caret.
    if (!keepX)
        desiredX_ = -1;
    return true;
}

} // namespace rv
