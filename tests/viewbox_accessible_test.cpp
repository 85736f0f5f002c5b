// What assistive tools read of the viewing box and do through it, against
// QPlainTextEdit, its reference: every offset and kind of boundary, the
// attributes, places on the screen, edits, and offsets past the text clamped.

#include "viewbox.h"

#include "support/viewboxpair.h"
#include "support/viewboxsteps.h"
#include "support/viewboxtexts.h"

#include <QAccessible>
#include <QPoint>
#include <QRect>
#include <QScrollBar>
#include <QSignalSpy>
#include <QString>
#include <QTest>

#include <functional>
#include <limits>
#include <utility>

namespace {

using rv::fixture::assign;
using rv::fixture::boxWidth;
using rv::fixture::heldLength;
using rv::fixture::sampleText;
using rv::fixture::select;

using Position = rv::ViewBox::Position;

} // namespace

class ViewBoxAccessibleTest : public QObject, private rv::fixture::BoxPair
{
    Q_OBJECT

private slots:
    void initTestCase() { rv::setUpApplication(); }
    void cleanup() { closeBoxes(); }

    // What assistive tools read: every offset and every kind of boundary
    // answered as the reference answers it, a line being the visual line.
    void accessibleTextAsTheReference()
    {
        makeBoxes();
        QVERIFY(apply(assign(sampleText())));
        QVERIFY(apply(select(40, 30)));
        QAccessibleInterface *reference = QAccessible::queryAccessibleInterface(reference_);
        QAccessibleInterface *ours = QAccessible::queryAccessibleInterface(box_);
        QVERIFY(ours && ours->textInterface() && ours->editableTextInterface());
        QCOMPARE(ours->role(), reference->role());
        QVERIFY(ours->state().editable && ours->state().multiLine);
        QAccessibleTextInterface *theirs = reference->textInterface();
        QAccessibleTextInterface *mine = ours->textInterface();
        QCOMPARE(mine->characterCount(), theirs->characterCount());
        QCOMPARE(mine->cursorPosition(), theirs->cursorPosition());
        QCOMPARE(mine->selectionCount(), theirs->selectionCount());
        int start[2], end[2];
        theirs->selection(0, &start[0], &end[0]);
        mine->selection(0, &start[1], &end[1]);
        QCOMPARE(start[1], start[0]);
        QCOMPARE(end[1], end[0]);
        QCOMPARE(mine->text(10, 60), theirs->text(10, 60));
        const int count = theirs->characterCount();
        using Query = QString (QAccessibleTextInterface::*)(int, QAccessible::TextBoundaryType,
                                                            int *, int *) const;
        const std::pair<const char *, Query> queries[] = {
            {"at", &QAccessibleTextInterface::textAtOffset},
            {"before", &QAccessibleTextInterface::textBeforeOffset},
            {"after", &QAccessibleTextInterface::textAfterOffset}};
        for (const QAccessible::TextBoundaryType boundary :
             {QAccessible::CharBoundary, QAccessible::WordBoundary, QAccessible::SentenceBoundary,
              QAccessible::ParagraphBoundary, QAccessible::LineBoundary}) {
            for (int offset = 0; offset <= count; ++offset) {
                for (const auto &[name, query] : queries) {
                    const QString expected = (theirs->*query)(offset, boundary, &start[0], &end[0]);
                    const QString got = (mine->*query)(offset, boundary, &start[1], &end[1]);
                    const QString where = QStringLiteral("text %1 offset %2, boundary %3")
                                              .arg(QLatin1String(name))
                                              .arg(offset)
                                              .arg(boundary);
                    QVERIFY2(got == expected,
                             qPrintable(where + QStringLiteral(": ") + got +
                                        QStringLiteral(", reference ") + expected));
                    QVERIFY2(start[1] == start[0] && end[1] == end[0],
                             qPrintable(where + QStringLiteral(" %1-%2, reference %3-%4")
                                                    .arg(start[1])
                                                    .arg(end[1])
                                                    .arg(start[0])
                                                    .arg(end[0])));
                }
            }
        }
        // The text's attributes come in runs that hold their offset: a line,
        // then its line break, each in the box's font.
        for (int offset = 0; offset <= count; ++offset) {
            const QString expected = theirs->attributes(offset, &start[0], &end[0]);
            const QString got = mine->attributes(offset, &start[1], &end[1]);
            QVERIFY2(got == expected && start[1] == start[0] && end[1] == end[0],
                     qPrintable(QStringLiteral("attributes at %1: %2 %3-%4, reference %5 %6-%7")
                                    .arg(offset)
                                    .arg(got)
                                    .arg(start[1])
                                    .arg(end[1])
                                    .arg(expected)
                                    .arg(start[0])
                                    .arg(end[0])));
        }
        // A line break takes no room.
        const int lineBreak = static_cast<int>(mine->text(0, count).indexOf(QLatin1Char('\n')));
        QVERIFY(lineBreak >= 0);
        QCOMPARE(mine->characterRect(lineBreak).width(), theirs->characterRect(lineBreak).width());
        // The offset under a point in view is where a click there puts the
        // caret (the reference's own answer is -1 everywhere), and the
        // character's place there.
        for (int x = 2; x < boxWidth - 10; x += 37) {
            const QPoint global = box_->viewport()->mapToGlobal(QPoint(x, 12));
            QCOMPARE(mine->offsetAtPoint(global),
                     reference_->cursorForPosition(QPoint(x, 12)).position());
            const int offset = mine->offsetAtPoint(global);
            const QRect rect = mine->characterRect(offset);
            const QRect theirRect = theirs->characterRect(offset);
            // The reference takes its scroll value, a count of lines, for
            // pixels; put back, its rectangle is the box's.
            QCOMPARE(rect.translated(box_->viewport()->mapToGlobal(QPoint()) * -1),
                     theirRect.translated(reference_->viewport()->mapToGlobal(QPoint()) * -1)
                         .translated(0, reference_->verticalScrollBar()->value()));
        }
        // Editing through the interface is editing the box.
        QSignalSpy changes(box_, &rv::ViewBox::textChanged);
        ours->editableTextInterface()->replaceText(0, 1, QStringLiteral("9"));
        ours->editableTextInterface()->insertText(0, QStringLiteral("0"));
        ours->editableTextInterface()->deleteText(1, 2);
        QCOMPARE(box_->text(0, 3), QStringLiteral("0 I"));
        QCOMPARE(changes.count(), 3);
        // An edit of nothing is no edit: the caret stays where it was.
        const Position caret = box_->caretPosition();
        QSignalSpy moves(box_, &rv::ViewBox::cursorPositionChanged);
        const int elsewhere = static_cast<int>(caret) + 2;
        ours->editableTextInterface()->deleteText(elsewhere, elsewhere);
        QCOMPARE(box_->caretPosition(), caret);
        QCOMPARE(box_->anchorPosition(), caret);
        QCOMPARE(moves.count(), 0);
        QCOMPARE(changes.count(), 3);
    }

    // Offsets from a tool at and past the ends of the bus's 32 bits, into
    // every call that takes one: each is clamped to the text before anything
    // is reckoned with it (the sanitizer build stops at an overflow), and
    // the box ends where the clamped call puts it.
    void offsetsPastTheTextAreClamped_data()
    {
        QTest::addColumn<int>("call");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("second");
        QTest::addColumn<QString>("expected"); // caret, anchor, text at the start
        constexpr int least = std::numeric_limits<int>::min();
        constexpr int most = std::numeric_limits<int>::max();
        const QString count = QString::number(heldLength(sampleText()));
        const QString whole = count + QStringLiteral(" 0 1 I");
        QTest::newRow("a selection back past the start") << 0 << 10 << least << "10 10 1 I";
        QTest::newRow("a selection from before the start") << 0 << least << 0 << "0 0 1 I";
        QTest::newRow("a selection over all of int") << 0 << least << most << whole;
        QTest::newRow("a selection backwards over all of int")
            << 0 << most << least << count + QStringLiteral(" ") + count + QStringLiteral(" 1 I");
        QTest::newRow("an added selection over all of int") << 1 << least << most << whole;
        QTest::newRow("a scroll to all of int") << 2 << least << most << whole;
        QTest::newRow("a caret before the start") << 3 << least << 0 << "0 0 1 I";
        QTest::newRow("a caret past the end")
            << 3 << most << 0 << count + QStringLiteral(" ") + count + QStringLiteral(" 1 I");
        QTest::newRow("a deletion of all of int backwards") << 4 << most << least << "0 0 1 I";
        QTest::newRow("a deletion from before the start") << 4 << least << 2 << "0 0 Iva";
        QTest::newRow("an insertion before the start") << 5 << least << 0 << "1 1 Z1 ";
        QTest::newRow("a replacement of all of int") << 6 << least << most << "1 1 Z";
    }

    void offsetsPastTheTextAreClamped()
    {
        QFETCH(int, call);
        QFETCH(int, first);
        QFETCH(int, second);
        QFETCH(QString, expected);
        makeBoxes();
        QVERIFY(apply(assign(sampleText())));
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(box_);
        QAccessibleTextInterface *text = accessible->textInterface();
        QAccessibleEditableTextInterface *editable = accessible->editableTextInterface();
        const std::function<void()> calls[] = {
            [&] { text->setSelection(0, first, second); },
            [&] { text->addSelection(first, second); },
            [&] { text->scrollToSubstring(first, second); },
            [&] { text->setCursorPosition(first); },
            [&] { editable->deleteText(first, second); },
            [&] { editable->insertText(first, QStringLiteral("Z")); },
            [&] { editable->replaceText(first, second, QStringLiteral("Z")); },
        };
        calls[call]();
        QCOMPARE(QStringLiteral("%1 %2 %3")
                     .arg(box_->caretPosition())
                     .arg(box_->anchorPosition())
                     .arg(text->text(0, 3).left(3)),
                 expected);
        // What is read back is clamped too, and reads only what it gives.
        QCOMPARE(text->text(std::numeric_limits<int>::min(), 2), box_->text(0, 2));
        int start = -5, end = -5;
        text->textAtOffset(std::numeric_limits<int>::max(), QAccessible::LineBoundary, &start,
                           &end);
        QCOMPARE(end, text->characterCount());
        QCOMPARE(text->characterRect(std::numeric_limits<int>::min()), QRect());
        QCOMPARE(text->offsetAtPoint(QPoint(std::numeric_limits<int>::min() / 2,
                                            std::numeric_limits<int>::min() / 2)),
                 -1);
    }

    // A place on the screen is given for what the box shows, and for nothing
    // else: a character off the screen has none, as the reference gives none
    // for a line it has not laid out (where it has laid one out, it gives a
    // place in the line's own layout, as if at the top), and asking costs no
    // layout.
    void onlyShownCharactersHaveAPlace()
    {
        makeBoxes();
        QString list;
        for (int line = 0; line < 200; ++line)
            list += QStringLiteral("%1 Ivanov, Ivan 2500 RUS\n").arg(line);
        QVERIFY(apply(assign(list)));
        QAccessibleTextInterface *mine =
            QAccessible::queryAccessibleInterface(box_)->textInterface();
        const int secondLine = static_cast<int>(list.indexOf(QLatin1Char('\n'))) + 1;
        QVERIFY(!mine->characterRect(0).isEmpty());
        QVERIFY(!mine->characterRect(secondLine - 2).isEmpty());
        for (const int offset : {secondLine, secondLine + 3, static_cast<int>(list.size()) / 2,
                                 static_cast<int>(list.size()) - 2})
            QVERIFY2(mine->characterRect(offset).isEmpty(), qPrintable(QString::number(offset)));
        // Scrolled, the place follows the view.
        const int line100 = static_cast<int>(list.indexOf(QStringLiteral("100 Ivanov")));
        QVERIFY(apply(select(line100, 0)));
        QVERIFY(!mine->characterRect(line100).isEmpty());
        QVERIFY(mine->characterRect(0).isEmpty());
    }
};

QTEST_MAIN(ViewBoxAccessibleTest)
#include "viewbox_accessible_test.moc"
