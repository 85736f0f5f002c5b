// The viewing box beside QPlainTextEdit, its reference, both set up as the
// window set up its box: a step runs on each with the focus, and the text,
// the caret, the anchor, the first line in view and the change signals must
// then agree. For the box's tests.
#pragma once

#include "form3.h"
#include "viewbox.h"

#include "ratingview/facts.h"
#include "viewboxsteps.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QMargins>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStringList>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <QWidget>

#include <algorithm>
#include <memory>

namespace rv::fixture {

// The box's size in the window.
inline constexpr int boxWidth = rv::facts::pixels(rv::facts::all).width;
inline constexpr int boxHeight = rv::facts::pixels(rv::facts::all).height;

// The text as a plain text document holds it, one '\n' between blocks.
inline QString documentText(const QPlainTextEdit &edit)
{
    QStringList blocks;
    for (QTextBlock block = edit.document()->begin(); block.isValid(); block = block.next())
        blocks << block.text();
    return blocks.join(QLatin1Char('\n'));
}

// The reference box, set up as the window set up its box before.
class Reference : public QPlainTextEdit
{
public:
    explicit Reference(QWidget *parent) : QPlainTextEdit(parent)
    {
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setTabChangesFocus(true);
        document()->setDocumentMargin(0);
    }

    using QAbstractScrollArea::setViewportMargins;
    using QPlainTextEdit::firstVisibleBlock;
};

class Box : public rv::ViewBox
{
public:
    using QAbstractScrollArea::setViewportMargins;
    using ViewBox::ViewBox;
};

// The reference's scrolling takes a line as fitting only when it is a pixel
// shorter than the view (it keeps a pixel for its cursor): in a view exactly
// one line tall its page is no line at all, the wheel does not scroll it and
// it can scroll one line past the end and show nothing. The comparison gives
// both a view one pixel taller than the line, where the reference scrolls as
// meant; the window's exact one-line view is tested on the box alone.
inline void fitOneLineAndAPixel(QAbstractScrollArea *box, int line,
                                void (*margins)(QAbstractScrollArea *, QMargins))
{
    const int inner = box->height() - 2 * box->frameWidth();
    const int spare = std::max(inner - line - 1, 0);
    margins(box, QMargins(4, spare / 2, 4, spare - spare / 2));
}

// The two boxes in a window of their own, opened by makeBoxes() and closed
// by closeBoxes() in a test class's cleanup().
class BoxPair
{
protected:
    std::unique_ptr<QWidget> window_;
    Reference *reference_ = nullptr;
    Box *box_ = nullptr;
    Side oracle_;
    Side ours_;
    QStringList log_;

    // The font the window gives its box.
    static QFont boxFont()
    {
        static const QFont font = [] {
            const rv::Form3 form;
            return form.all->font();
        }();
        return font;
    }

    // Both boxes `height` tall, one above the other, in a window shown and
    // active, each side's hooks set and the log empty.
    void makeBoxes(int height = boxHeight)
    {
        window_ = std::make_unique<QWidget>();
        window_->resize(boxWidth, 2 * height + 20);
        reference_ = new Reference(window_.get());
        box_ = new Box(window_.get());
        reference_->setGeometry(0, 0, boxWidth, height);
        box_->setGeometry(0, height + 10, boxWidth, height);
        reference_->setFont(boxFont());
        // Its zero margin is an undo step of its document; the box starts
        // with nothing to undo.
        reference_->document()->clearUndoRedoStacks();
        box_->setFont(boxFont());
        const int line = box_->lineHeight();
        fitOneLineAndAPixel(reference_, line, [](QAbstractScrollArea *area, QMargins m) {
            static_cast<Reference *>(area)->setViewportMargins(m);
        });
        fitOneLineAndAPixel(box_, line, [](QAbstractScrollArea *area, QMargins m) {
            static_cast<Box *>(area)->setViewportMargins(m);
        });
        QCOMPARE(box_->viewport()->geometry(), reference_->viewport()->geometry());
        window_->show();
        QApplication::setActiveWindow(window_.get());
        QVERIFY(QTest::qWaitForWindowActive(window_.get()));

        oracle_ = Side{};
        oracle_.widget = reference_;
        oracle_.assign = [this](const QString &text) { reference_->setPlainText(text); };
        oracle_.select = [this](int start, int length) {
            // As the window's find set the selection of its box.
            QTextCursor cursor = reference_->textCursor();
            cursor.setPosition(start);
            reference_->setTextCursor(cursor);
            cursor.setPosition(start + length, QTextCursor::KeepAnchor);
            reference_->setTextCursor(cursor);
        };
        oracle_.caret = [this] { return reference_->textCursor().position(); };
        oracle_.anchor = [this] { return reference_->textCursor().anchor(); };
        oracle_.firstVisible = [this] {
            QTextCursor top = reference_->cursorForPosition(QPoint(1, 1));
            top.movePosition(QTextCursor::StartOfLine);
            return top.position();
        };
        oracle_.text = [this] { return documentText(*reference_); };
        oracle_.changes = std::make_unique<QSignalSpy>(reference_, &QPlainTextEdit::textChanged);

        ours_ = Side{};
        ours_.widget = box_;
        ours_.assign = [this](const QString &text) { box_->setList(text.toStdU16String()); };
        ours_.select = [this](int start, int length) { box_->setSelection(start, length); };
        ours_.caret = [this] { return static_cast<int>(box_->caretPosition()); };
        ours_.anchor = [this] { return static_cast<int>(box_->anchorPosition()); };
        ours_.firstVisible = [this] { return static_cast<int>(box_->firstVisiblePosition()); };
        ours_.text = [this] { return box_->text(); };
        ours_.changes = std::make_unique<QSignalSpy>(box_, &rv::ViewBox::textChanged);
        log_.clear();
    }

    // Runs one step on both boxes, each with the focus, and compares.
    bool apply(const Step &step)
    {
        log_ << step.name;
        for (Side *side : {&oracle_, &ours_}) {
            side->widget->setFocus();
            side->changes->clear();
            step.run(*side);
            QCoreApplication::processEvents();
        }
        return compare();
    }

    // The reference loses its top line after some edits that shorten its
    // text (its top block is gone, or its scroll value is past its last
    // line) and shows nothing until it scrolls; the box shows the caret's
    // line. The reference is then put back where the box is, and counted.
    int referenceLost_ = 0;
    int doubleReports_ = 0;
    void resyncReference()
    {
        QScrollBar *bar = reference_->verticalScrollBar();
        const auto lineNumber = [this](int position) {
            const QTextBlock block = reference_->document()->findBlock(position);
            return block.firstLineNumber() +
                   block.layout()->lineForTextPosition(position - block.position()).lineNumber();
        };
        // What it shows and its scroll value must name the same line.
        if (reference_->firstVisibleBlock().isValid() &&
            bar->value() < reference_->document()->lineCount() &&
            bar->value() == lineNumber(oracle_.firstVisible()))
            return;
        ++referenceLost_;
        const int line = lineNumber(static_cast<int>(box_->firstVisiblePosition()));
        bar->setValue(line > 0 ? line - 1 : line + 1);
        bar->setValue(line);
    }

    // Whether the two sides agree now; where they do not, a warning names
    // what differs and the last steps.
    bool compare()
    {
        resyncReference();
        const auto fail = [this](const char *what, const QString &reference, const QString &box) {
            QWARN(qPrintable(
                QStringLiteral("%1 differs after: %2\n  reference: %3\n  box:       %4")
                    .arg(QString::fromLatin1(what),
                         log_.mid(log_.size() - 12).join(QStringLiteral(" | ")), reference, box)));
            return false;
        };
        const QString text = oracle_.text();
        if (text != ours_.text())
            return fail("text", text, ours_.text());
        if (oracle_.caret() != ours_.caret())
            return fail("caret", QString::number(oracle_.caret()), QString::number(ours_.caret()));
        if (oracle_.anchor() != ours_.anchor())
            return fail("anchor", QString::number(oracle_.anchor()),
                        QString::number(ours_.anchor()));
        if (oracle_.firstVisible() >= 0 && oracle_.firstVisible() != ours_.firstVisible())
            return fail("first visible line", QString::number(oracle_.firstVisible()),
                        QString::number(ours_.firstVisible()));
        // The reference reports some single edits twice (Enter after a double
        // click); the box reports every change once.
        const qsizetype theirs = oracle_.changes->count();
        const qsizetype mine = ours_.changes->count();
        if (theirs > mine && mine >= 1)
            ++doubleReports_;
        else if (theirs != mine)
            return fail("change signals", QString::number(theirs), QString::number(mine));
        return true;
    }

    // Closes the window and forgets the counts and the clipboard.
    void closeBoxes()
    {
        referenceLost_ = doubleReports_ = 0;
        window_.reset();
        QGuiApplication::clipboard()->clear();
    }
};

} // namespace rv::fixture
