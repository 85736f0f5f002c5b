// The viewing box against QPlainTextEdit, its reference: scripts of keys,
// typing, clicks, the wheel, the clipboard, an input method and drops, and
// seeded random runs, each step given to both, which must then agree.

#include "viewbox.h"

#include "support/viewboxpair.h"
#include "support/viewboxsteps.h"
#include "support/viewboxtexts.h"

#include <QApplication>
#include <QScopeGuard>
#include <QString>
#include <QTest>

#include <cstddef>
#include <random>
#include <vector>

namespace {

using rv::fixture::assign;
using rv::fixture::boxWidth;
using rv::fixture::click;
using rv::fixture::clipboard;
using rv::fixture::cyrillic;
using rv::fixture::doubleClick;
using rv::fixture::drag;
using rv::fixture::drop;
using rv::fixture::heldLength;
using rv::fixture::key;
using rv::fixture::numberedWords;
using rv::fixture::preedit;
using rv::fixture::sampleText;
using rv::fixture::select;
using rv::fixture::Side;
using rv::fixture::Step;
using rv::fixture::tripleClick;
using rv::fixture::type;
using rv::fixture::wheel;

// Gives the same steps to the box and to its reference and stops at the first one after which they
// do not agree. A Script is a starting text with the steps to take from it; scripts() holds the
// written ones, while randomSteps() draws its own from a seed. Both kinds go through apply(),
// inherited from BoxPair, whose result says whether the run may go on. What is right is therefore
// decided by the reference, not by values written here. A step starts from the state the one
// before it left, so the order of steps is part of the test.
struct Script
{
    const char *name;
    QString text;
    std::vector<Step> steps;
};

} // namespace

// Both test functions call makeBoxes() first and cleanup() closes the boxes after each row, so a
// row does not build on the text, caret or undo history of another.
class ViewBoxScriptTest : public QObject, private rv::fixture::BoxPair
{
    Q_OBJECT

    static std::vector<Script> scripts();

private slots:
    void initTestCase() { rv::setUpApplication(); }
    void cleanup() { closeBoxes(); }

    void behavesAsThePlainTextBox_data()
    {
        QTest::addColumn<int>("script");
        const std::vector<Script> all = scripts();
        // The row holds an index into the table, which the test function builds again, so
        // scripts() must give the same order at both calls.
        for (std::size_t i = 0; i < all.size(); ++i)
            QTest::newRow(all[i].name) << static_cast<int>(i);
    }

    void behavesAsThePlainTextBox()
    {
        QFETCH(int, script);
        // A copy, not a reference into the table: the vector that scripts() returns is gone after
        // this statement, and the loop below still needs the steps.
        const Script row = scripts()[static_cast<std::size_t>(script)];
        makeBoxes();
        // The starting text is applied as a step too, even when it is empty, so a disagreement
        // over the assignment shows up before the script begins.
        QVERIFY(apply(assign(row.text)));
        // A failed QVERIFY returns from the test function, so no further steps are given to boxes
        // that have already parted.
        for (const Step &step : row.steps)
            QVERIFY(apply(step));
    }

    // A seeded random run: keys, typing, clicks at points, edits and undo.
    void randomSteps_data()
    {
        QTest::addColumn<unsigned>("seed");
        QTest::addColumn<int>("count");
        // The u suffix is needed: QTest checks the type of a value against its column, and a plain
        // 1 is an int, not an unsigned.
        QTest::newRow("seed 1") << 1u << 1500;
        QTest::newRow("seed 3") << 3u << 1500;
        QTest::newRow("seed 2") << 2u << 1500;
    }

    // The loop draws a kind of step, then its details, and applies it. All draws come from one
    // generator, so adding, removing or reordering a draw changes the rest of the run for that
    // seed.
    void randomSteps()
    {
        QFETCH(unsigned, seed);
        QFETCH(int, count);
        makeBoxes();
        QVERIFY(apply(assign(sampleText())));
        // A triple click is a script's; here the two boxes' own timers would
        // race for it.
        const int interval = QApplication::doubleClickInterval();
        QApplication::setDoubleClickInterval(1);
        // The interval belongs to the whole application, so it is put back on every way out, also
        // when QFAIL returns early.
        const auto restore =
            qScopeGuard([interval] { QApplication::setDoubleClickInterval(interval); });
        // The seed fixes the numbers of mt19937, but how uniform_int_distribution maps them to a
        // range is left to the standard library, so a step number from a failed run holds for
        // builds with the same library.
        std::mt19937 random(seed);
        // Gives 0 to n - 1, both included. n must be at least 1, since the distribution needs a
        // range that is not empty.
        const auto pick = [&random](int n) {
            return std::uniform_int_distribution<int>(0, n - 1)(random);
        };
        // Thirty keys with equal chances. Page Up is not among them: from the second row of a
        // wrapped line the two boxes go to different places, as the departure test shows.
        const std::vector<Step> keys = {
            key(Qt::Key_Left),
            key(Qt::Key_Right),
            key(Qt::Key_Up),
            key(Qt::Key_Down),
            key(Qt::Key_Left, Qt::ShiftModifier),
            key(Qt::Key_Right, Qt::ShiftModifier),
            key(Qt::Key_Up, Qt::ShiftModifier),
            key(Qt::Key_Down, Qt::ShiftModifier),
            key(Qt::Key_Left, Qt::ControlModifier),
            key(Qt::Key_Right, Qt::ControlModifier),
            key(Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier),
            key(Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier),
            key(Qt::Key_Home),
            key(Qt::Key_End),
            key(Qt::Key_Home, Qt::ShiftModifier),
            key(Qt::Key_End, Qt::ShiftModifier),
            key(Qt::Key_Home, Qt::ControlModifier),
            key(Qt::Key_End, Qt::ControlModifier),
            key(Qt::Key_PageDown),
            key(Qt::Key_Backspace),
            key(Qt::Key_Delete),
            key(Qt::Key_Backspace, Qt::ControlModifier),
            key(Qt::Key_Delete, Qt::ControlModifier),
            key(Qt::Key_Return),
            key(Qt::Key_Z, Qt::ControlModifier),
            key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier),
            key(Qt::Key_A, Qt::ControlModifier),
            key(Qt::Key_X, Qt::ControlModifier),
            key(Qt::Key_C, Qt::ControlModifier),
            key(Qt::Key_V, Qt::ControlModifier),
        };
        // Thirteen characters, two of them spaces, so typing can split words as well as lengthen
        // them.
        const QString typed = QStringLiteral("ab c.,-\u0418\u0432\u0430 12");
        for (int i = 0; i < count; ++i) {
            Step step;
            // Of ten equal chances four go to a key, two to typing, and one each to a click, a
            // double click, a selection and an undo.
            switch (pick(10)) {
            case 0:
            case 1:
            case 2:
            case 3:
                step = keys[static_cast<std::size_t>(pick(static_cast<int>(keys.size())))];
                break;
            case 4:
            case 5:
                // One character a step, so a caret move or an undo can fall between two typed
                // characters.
                step = type(QString(typed.at(pick(static_cast<int>(typed.size())))));
                break;
            case 6:
                // One click in four is made with Shift. x runs from 0 to boxWidth - 9 and y from 1
                // to 28. Values in braces are evaluated from left to right, so x is drawn before y
                // with any compiler.
                step = pick(4) == 0 ? click({pick(boxWidth - 8), 1 + pick(28)}, Qt::ShiftModifier)
                                    : click({pick(boxWidth - 8), 1 + pick(28)});
                break;
            case 7:
                step = doubleClick({pick(boxWidth - 8), 1 + pick(28)});
                // Wraps the step in one that waits after it. The capture copies the old function
                // before the assignment replaces it; calling step.run from inside instead would
                // make the new function call itself. The wait of 3 ms outlasts the interval of 1
                // ms, so a click in the next step does not count as the third of a triple click.
                step.run = [run = step.run](Side &side) {
                    run(side);
                    QTest::qWait(3);
                };
                break;
            case 8: {
                // Read again for each selection, as the edits in between change the length.
                const int size = static_cast<int>(box_->store().size());
                const int start = pick(size + 1);
                // The length is drawn after the start because it depends on it. With 10 units and
                // a start of 7, pick(4) gives 0 to 3, so the selection ends at 10 at the latest; a
                // start of 10 leaves an empty selection at the end.
                step = select(start, pick(size - start + 1));
                break;
            }
            default:
                // Undo is also one of the thirty keys, but that alone would bring it up about once
                // in 75 steps; with this case it is about once in nine.
                step = key(Qt::Key_Z, Qt::ControlModifier);
                break;
            }
            // A plain test instead of QVERIFY, so that the message can name the seed and the step,
            // counted from 0, at which to look when the run is repeated.
            if (!apply(step))
                QFAIL(qPrintable(QStringLiteral("seed %1, step %2").arg(seed).arg(i)));
        }
        // Both counts are printed, not judged. They stand for two ways in which the reference
        // departs from the box, each with a check of its own in the departure test.
        qInfo("in %d steps the reference lost its top line %d times and reported an edit twice "
              "%d times",
              count, referenceLost_, doubleReports_);
    }
};

// A script belongs here if the two boxes should behave alike in it. One in which they are meant to
// differ would fail at that step and has its place in the departure test.
std::vector<Script> ViewBoxScriptTest::scripts()
{
    // Held in one variable so that a position counted from the end, as in
    // select(heldLength(sample) - 4, 4), is measured on the same text the script starts with.
    const QString sample = sampleText();
    const QString cyr = QString::fromStdU16String(cyrillic);
    // Positions in the steps rest on the texts. The words of numberedWords() start ten units
    // apart, so select(4090, 5) begins at a word; in the script with the long word, 495 lies in
    // the last numbered word before it, which starts at 490, and 5000 is far inside the 9000 units
    // of y. The scripts that paste fill the clipboard first, with a clipboard, cut or copy step,
    // so they do not rest on what an earlier script left there.
    return {
        {"typing Latin and Cyrillic",
         QString(),
         {type(QStringLiteral("Ivanov ")), type(cyr), key(Qt::Key_Left),
          type(QStringLiteral("x"))}},
        {"Enter, Shift+Enter, Backspace, Delete",
         QStringLiteral("ab cd"),
         {key(Qt::Key_Right), key(Qt::Key_Return), key(Qt::Key_Return, Qt::ShiftModifier),
          key(Qt::Key_Backspace), key(Qt::Key_Backspace), key(Qt::Key_Delete),
          key(Qt::Key_End, Qt::ControlModifier), key(Qt::Key_Delete), key(Qt::Key_Backspace)}},
        {"Ctrl+Backspace and Ctrl+Delete",
         sample,
         {key(Qt::Key_Right, Qt::ControlModifier), key(Qt::Key_Right, Qt::ControlModifier),
          key(Qt::Key_Backspace, Qt::ControlModifier), key(Qt::Key_Delete, Qt::ControlModifier),
          key(Qt::Key_Delete, Qt::ControlModifier), key(Qt::Key_Z, Qt::ControlModifier)}},
        {"caret by character and word",
         sample,
         {key(Qt::Key_Right), key(Qt::Key_Right, Qt::ControlModifier),
          key(Qt::Key_Right, Qt::ControlModifier), key(Qt::Key_Left, Qt::ControlModifier),
          key(Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier), key(Qt::Key_Left),
          key(Qt::Key_Right, Qt::ShiftModifier), key(Qt::Key_Right)}},
        {"Up and Down keep x across wrapped lines",
         sample,
         {key(Qt::Key_Down), key(Qt::Key_Down), key(Qt::Key_End), key(Qt::Key_Down),
          key(Qt::Key_Down), key(Qt::Key_Down), key(Qt::Key_Down), key(Qt::Key_Up), key(Qt::Key_Up),
          key(Qt::Key_Down, Qt::ShiftModifier), key(Qt::Key_Up)}},
        {"Home and End of the visual line",
         sample,
         {key(Qt::Key_Down), key(Qt::Key_Down), key(Qt::Key_Down), key(Qt::Key_End),
          key(Qt::Key_End), key(Qt::Key_Home), key(Qt::Key_Down), key(Qt::Key_End),
          key(Qt::Key_Home, Qt::ShiftModifier), key(Qt::Key_End, Qt::ShiftModifier)}},
        {"Ctrl+Home, Ctrl+End and their selections",
         sample,
         {key(Qt::Key_End, Qt::ControlModifier),
          key(Qt::Key_Home, Qt::ControlModifier | Qt::ShiftModifier),
          key(Qt::Key_Home, Qt::ControlModifier),
          key(Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier)}},
        {"Shift+Up on the first line, Shift+Down on the last",
         sample,
         {key(Qt::Key_Right), key(Qt::Key_Up, Qt::ShiftModifier),
          key(Qt::Key_End, Qt::ControlModifier), key(Qt::Key_Left),
          key(Qt::Key_Down, Qt::ShiftModifier), key(Qt::Key_Up), key(Qt::Key_Up)}},
        {"Page Up and Page Down",
         sample,
         {key(Qt::Key_PageDown), key(Qt::Key_PageDown), key(Qt::Key_PageUp), key(Qt::Key_PageUp),
          key(Qt::Key_PageUp), key(Qt::Key_PageDown, Qt::ShiftModifier),
          key(Qt::Key_PageDown, Qt::ShiftModifier), key(Qt::Key_PageUp, Qt::ShiftModifier),
          key(Qt::Key_End, Qt::ControlModifier), key(Qt::Key_PageDown), key(Qt::Key_PageUp)}},
        {"click, drag and Shift+click",
         sample,
         {click({40, 10}), click({300, 20}, Qt::ShiftModifier), click({5, 5}),
          drag({20, 10}, {200, 12}), drag({250, 10}, {30, 10})}},
        {"double-click a word, triple-click the line",
         sample,
         {doubleClick({60, 12}), click({200, 12}, Qt::ShiftModifier), tripleClick({100, 12}),
          key(Qt::Key_Down), doubleClick({10, 12})}},
        {"wheel scrolls a line a notch",
         sample,
         {wheel(-1), wheel(-1), wheel(-2), wheel(1), wheel(3), wheel(1)}},
        {"select all, cut, paste",
         sample,
         {key(Qt::Key_A, Qt::ControlModifier), key(Qt::Key_X, Qt::ControlModifier),
          key(Qt::Key_V, Qt::ControlModifier), key(Qt::Key_V, Qt::ControlModifier),
          key(Qt::Key_Z, Qt::ControlModifier), key(Qt::Key_Z, Qt::ControlModifier),
          key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier)}},
        {"paste makes line breaks of every kind of break",
         QStringLiteral("ab"),
         {clipboard(QStringLiteral("one\r\ntwo\rthree\nfour\u2029five")), key(Qt::Key_Right),
          key(Qt::Key_V, Qt::ControlModifier), key(Qt::Key_Z, Qt::ControlModifier)}},
        {"copy leaves the text",
         sample,
         {key(Qt::Key_End, Qt::ShiftModifier), key(Qt::Key_C, Qt::ControlModifier),
          key(Qt::Key_End, Qt::ControlModifier), key(Qt::Key_V, Qt::ControlModifier)}},
        {"undo and redo merge typed runs",
         QStringLiteral("list"),
         {type(QStringLiteral("abc")), key(Qt::Key_Backspace), key(Qt::Key_Backspace),
          type(QStringLiteral("de f")), key(Qt::Key_Left), key(Qt::Key_Right),
          type(QStringLiteral("g")), key(Qt::Key_Return), type(QStringLiteral("h")),
          key(Qt::Key_Z, Qt::ControlModifier), key(Qt::Key_Z, Qt::ControlModifier),
          key(Qt::Key_Z, Qt::ControlModifier), key(Qt::Key_Z, Qt::ControlModifier),
          key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier),
          key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier),
          key(Qt::Key_Z, Qt::ControlModifier), key(Qt::Key_Z, Qt::ControlModifier),
          key(Qt::Key_Z, Qt::ControlModifier)}},
        {"typing over a selection",
         sample,
         {key(Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier), type(QStringLiteral("xy")),
          key(Qt::Key_Z, Qt::ControlModifier), key(Qt::Key_Z, Qt::ControlModifier)}},
        {"a selection set by find scrolls into view",
         sample,
         {select(200, 6), select(60, 3), select(0, 0), select(heldLength(sample) - 4, 4),
          select(90, 150), select(120, 0)}},
        {"assignment replaces everything, once",
         sample,
         {key(Qt::Key_End, Qt::ControlModifier), assign(QStringLiteral("new\r\nlist")),
          assign(QString()), key(Qt::Key_Z, Qt::ControlModifier)}},
        {"input method preedit and commit",
         QStringLiteral("ab"),
         {key(Qt::Key_Right), preedit(QStringLiteral("\u0438")),
          preedit(QStringLiteral("\u0438\u0432")),
          preedit(QString(), QStringLiteral("\u0418\u0432")), key(Qt::Key_Z, Qt::ControlModifier)}},
        {"drop of text from elsewhere",
         sample,
         {drop({100, 12}, QStringLiteral("dropped\ntext")), key(Qt::Key_Z, Qt::ControlModifier)}},
        {"a line of words longer than a window, across its windows' edges",
         numberedWords(3000) + QStringLiteral("\nnext line"),
         {select(4090, 5),
          key(Qt::Key_Up),
          key(Qt::Key_Up),
          key(Qt::Key_Down),
          key(Qt::Key_End),
          key(Qt::Key_Home),
          key(Qt::Key_Down),
          key(Qt::Key_Down),
          key(Qt::Key_PageDown),
          key(Qt::Key_PageUp),
          key(Qt::Key_PageUp),
          key(Qt::Key_Right, Qt::ControlModifier),
          key(Qt::Key_Left, Qt::ControlModifier),
          key(Qt::Key_Down, Qt::ShiftModifier),
          key(Qt::Key_Down, Qt::ShiftModifier),
          click({300, 12}),
          click({100, 12}, Qt::ShiftModifier),
          doubleClick({200, 12}),
          select(8170, 40),
          key(Qt::Key_Up),
          type(QStringLiteral("xyz ")),
          key(Qt::Key_Down),
          key(Qt::Key_Up),
          key(Qt::Key_Backspace),
          key(Qt::Key_Backspace),
          select(3900, 0),
          key(Qt::Key_Return),
          key(Qt::Key_Down),
          key(Qt::Key_Z, Qt::ControlModifier),
          select(20000, 9),
          key(Qt::Key_Home),
          key(Qt::Key_End),
          key(Qt::Key_End, Qt::ControlModifier),
          key(Qt::Key_Up),
          key(Qt::Key_Up),
          key(Qt::Key_PageUp),
          wheel(3),
          wheel(-1)}},
        {"Ctrl+Right and Ctrl+Left through a word longer than a window",
         numberedWords(50) + QString(9000, QLatin1Char('y')) + QStringLiteral(" after-it ") +
             numberedWords(50),
         {select(495, 0), key(Qt::Key_Right, Qt::ControlModifier),
          key(Qt::Key_Right, Qt::ControlModifier), key(Qt::Key_Right, Qt::ControlModifier),
          key(Qt::Key_Right, Qt::ControlModifier), key(Qt::Key_Left, Qt::ControlModifier),
          key(Qt::Key_Left, Qt::ControlModifier), key(Qt::Key_Left, Qt::ControlModifier),
          key(Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier), select(5000, 0),
          key(Qt::Key_Left, Qt::ControlModifier), key(Qt::Key_Right, Qt::ControlModifier),
          key(Qt::Key_Delete, Qt::ControlModifier), key(Qt::Key_Left, Qt::ControlModifier),
          key(Qt::Key_Backspace, Qt::ControlModifier)}},
        {"Tab moves the focus, it never types",
         QStringLiteral("ab"),
         {key(Qt::Key_Tab), key(Qt::Key_Backtab)}},
    };
}

// Makes the QApplication that widgets need and then runs the slots. The moc output is included
// after it because the class with Q_OBJECT is declared in this source file, not in a header.
QTEST_MAIN(ViewBoxScriptTest)
#include "viewbox_script_test.moc"
