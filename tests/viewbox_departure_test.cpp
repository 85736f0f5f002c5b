// Where the viewing box must differ from QPlainTextEdit, its reference, and
// why: each row says why and checks the box on its own, in the window's
// exact geometry of one line.

#include "viewbox.h"

#include "support/viewboxpair.h"
#include "support/viewboxsteps.h"
#include "support/viewboxtexts.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QFont>
#include <QMimeData>
#include <QPointF>
#include <QSignalSpy>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QWheelEvent>

#include <cstddef>
#include <functional>
#include <vector>

namespace {

using rv::fixture::pressAndRelease;
using rv::fixture::sampleText;

using Position = rv::ViewBox::Position;

} // namespace

// Runs a table of behaviours in which the box is meant to differ from its reference, one test row
// for each. departures() builds the table; the data function turns its entries into rows, and the
// test function makes the boxes, fits box_ to one line, gives it the focus and calls the entry's
// check. The checks compare box_ with written values or with its own earlier state, not with the
// reference. Row and entry are linked by index alone, so departures() has to give the same order
// at both calls.
class ViewBoxDepartureTest : public QObject, private rv::fixture::BoxPair
{
    Q_OBJECT

    struct Departure
    {
        const char *name;
        const char *why;
        std::function<void(ViewBoxDepartureTest &)> check;
    };
    static std::vector<Departure> departures();

    // Negative notches scroll down, positive ones up. Qt counts 120 for a notch, so turnWheel(-3)
    // is one event of -360, which is not the same as three calls of turnWheel(-1): the limit of a
    // page holds for a single event.
    void turnWheel(int notches, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        const QPointF at(50, 10);
        QWheelEvent event(at, box_->viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches),
                          Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
        // sendEvent() delivers before it returns, so a check can read the new top at once.
        QApplication::sendEvent(box_->viewport(), &event);
    }

private slots:
    void initTestCase() { rv::setUpApplication(); }
    void cleanup() { closeBoxes(); }

    // Where the box must differ from the reference, and why: each row says
    // why and checks the box on its own, in the window's exact geometry.
    void departsFromTheReference_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("why");
        const auto rows = departures();
        for (std::size_t i = 0; i < rows.size(); ++i)
            QTest::newRow(rows[i].name) << static_cast<int>(i) << QString::fromUtf8(rows[i].why);
    }

    void departsFromTheReference()
    {
        QFETCH(int, row);
        makeBoxes();
        box_->fitOneLine();
        box_->setFocus();
        // The temporary table lives until the end of this statement, so the check can run from it.
        // A failed QCOMPARE returns from the check alone, so code that counts on its success must
        // not follow here.
        departures()[static_cast<std::size_t>(row)].check(*this);
    }
};

// The lambdas are written inside a member function because that gives them access to box_, which
// comes from a private base.
std::vector<ViewBoxDepartureTest::Departure> ViewBoxDepartureTest::departures()
{
    return {
        {"the wheel in a box one line tall",
         "the reference keeps a pixel for its cursor, so in a view exactly one line tall its page "
         "is no line and the wheel does not scroll it; the box scrolls a line a notch, at most a "
         "page, and not past the last line",
         [](ViewBoxDepartureTest &test) {
             rv::ViewBox &box = *test.box_;
             // The lines start at 0, 4, 8 and 14, the values compared below.
             box.setList(u"one\ntwo\nthree\nfour");
             test.turnWheel(-1);
             QCOMPARE(box.firstVisiblePosition(), 4);
             // Three notches in one event still move a single page, here one line: from 4 to 8,
             // not on to 14.
             test.turnWheel(-3);
             QCOMPARE(box.firstVisiblePosition(), 8);
             // The first of these two turns reaches the last line, at 14; the second has nowhere
             // left to go.
             test.turnWheel(-1);
             test.turnWheel(-1);
             QCOMPARE(box.firstVisiblePosition(), 14);
             test.turnWheel(2);
             QCOMPARE(box.firstVisiblePosition(), 8);
             QCOMPARE(box.caretPosition(), 0);
         }},
        {"Ctrl with the wheel",
         "the reference zooms its font, which would break the box's fit of one line; the box "
         "neither zooms nor scrolls",
         [](ViewBoxDepartureTest &test) {
             rv::ViewBox &box = *test.box_;
             box.setList(u"one\ntwo");
             const QFont before = box.font();
             test.turnWheel(-1, Qt::ControlModifier);
             QCOMPARE(box.font(), before);
             QCOMPARE(box.firstVisiblePosition(), 0);
         }},
        {"Page Up from the second line of a wrapped line",
         "the reference jumps to the line before the wrapped one, skipping the wrapped line's "
         "first visual line; the box goes up the page it shows, one visual line",
         [](ViewBoxDepartureTest &test) {
             rv::ViewBox &box = *test.box_;
             box.setList(sampleText().toStdU16String());
             // Three pages of one row must leave the top on a later row of a wrapped line, so this
             // count depends on sampleText() and on the box's width.
             for (int i = 0; i < 3; ++i)
                 QTest::keyClick(&box, Qt::Key_PageDown);
             const Position second = box.firstVisiblePosition();
             QTest::keyClick(&box, Qt::Key_PageUp);
             const Position first = box.firstVisiblePosition();
             QVERIFY(first < second);
             // Shows that the wrapped case was really met: from the first row of a line, going up
             // would have reached the line before.
             QCOMPARE(box.store().lineOf(first), box.store().lineOf(second));
             QCOMPARE(box.caretPosition(), first);
         }},
        {"an edit that shortens the text",
         "the reference can keep its top at a line that is gone and show nothing until it "
         "scrolls (the random run counts it); the box shows the caret's line",
         [](ViewBoxDepartureTest &test) {
             rv::ViewBox &box = *test.box_;
             box.setList(u"ab cd");
             // Right puts the caret at 1, Return splits the text into "a" and "b cd" with the
             // caret at 2, Shift+Return adds a break and moves it to 3, and Backspace takes that
             // break out again, back to 2.
             QTest::keyClick(&box, Qt::Key_Right);
             QTest::keyClick(&box, Qt::Key_Return);
             QTest::keyClick(&box, Qt::Key_Return, Qt::ShiftModifier);
             QTest::keyClick(&box, Qt::Key_Backspace);
             QCOMPARE(box.caretPosition(), 2);
             QCOMPARE(box.firstVisiblePosition(), 2);
         }},
        {"Enter after a double click",
         "the reference reports that one edit twice; the box reports every change once",
         [](ViewBoxDepartureTest &test) {
             rv::ViewBox &box = *test.box_;
             box.setList(u"one two");
             // Made after setList(), so the assignment is not counted.
             QSignalSpy changes(&box, &rv::ViewBox::textChanged);
             pressAndRelease(box.viewport(), {30, 12}, Qt::NoModifier);
             pressAndRelease(box.viewport(), {30, 12}, Qt::NoModifier, QEvent::MouseButtonDblClick);
             // Return replaces what the double click selected: text goes out and text comes in,
             // yet that must count as one change.
             QTest::keyClick(&box, Qt::Key_Return);
             QCOMPARE(changes.count(), 1);
         }},
        {"what a copy puts on the clipboard",
         "the reference adds HTML and OpenDocument forms of plain text; the box has no formatting "
         "to carry and puts the text alone, line separators as line breaks, no-break spaces as "
         "spaces, as the reference's plain form has them",
         [](ViewBoxDepartureTest &test) {
             rv::ViewBox &box = *test.box_;
             box.setList(u"1 Ivanov\u00A0I.\u2028x\n2");
             box.selectAll();
             box.copy();
             const QMimeData *data = QGuiApplication::clipboard()->mimeData();
             // Compares the whole list, so a further format beside plain text fails the check.
             QCOMPARE(data->formats(), QStringList{QStringLiteral("text/plain")});
             QCOMPARE(data->text(), QStringLiteral("1 Ivanov I.\nx\n2"));
         }},
        {"a fresh box has nothing to undo",
         "the reference records its zero document margin as an undo step, so a fresh box "
         "offers Undo; the box offers it once there is an edit",
         [](ViewBoxDepartureTest &test) {
             rv::ViewBox &box = *test.box_;
             QVERIFY(!box.store().canUndo());
             QTest::keyClick(&box, Qt::Key_A);
             QVERIFY(box.store().canUndo());
         }},
        {"the accessible value",
         "the reference gives assistive tools the whole text as its value, a copy of the list at "
         "every ask; the box gives the line in view, and the text interface for the rest",
         [](ViewBoxDepartureTest &test) {
             rv::ViewBox &box = *test.box_;
             box.setList(u"1 first line\n2 second line");
             QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(&box);
             QCOMPARE(accessible->text(QAccessible::Value), QStringLiteral("1 first line"));
             // The first line has 12 units and a newline, so the second starts at 13 and position
             // 15 lies in it. Selecting there brings that line into view, and the value has to
             // follow through the interface fetched before.
             box.setSelection(15, 2);
             QCOMPARE(accessible->text(QAccessible::Value), QStringLiteral("2 second line"));
             box.setAccessibleName(QStringLiteral("list"));
             QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("list"));
         }},
    };
}

QTEST_MAIN(ViewBoxDepartureTest)
#include "viewbox_departure_test.moc"
