// What assistive tools read and edit in a single-line text box, the search
// box's kind, through the program's own accessible interface.
#include "lineeditaccessible.h"

#include <QAccessible>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

using Query = QString (QAccessibleTextInterface::*)(int, QAccessible::TextBoundaryType, int *,
                                                    int *) const;

// Every slot gets a box of its own: Qt Test runs init() before and cleanup() after each one, and
// again for each row of units(). No test keeps the interface between runs; accessible() and text()
// ask for it anew, and the checks compare what it says with what the QLineEdit itself holds.
class LineEditAccessibleTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<QLineEdit> edit_;

    QAccessibleInterface *accessible() const
    {
        // Qt keeps the interface in its cache and drops it with the widget, so the caller must not
        // delete it.
        return QAccessible::queryAccessibleInterface(edit_.get());
    }
    QAccessibleTextInterface *text() const { return accessible()->textInterface(); }

private slots:
    void init()
    {
        // The factory has to be in place before the box is first queried: Qt caches the interface
        // made then, and one installed later would not replace it.
        rv::installLineEditAccessibility();
        edit_ = std::make_unique<QLineEdit>();
        edit_->resize(300, 30);
        edit_->show();
        // characterPlaces() works in screen coordinates, which need a window that is really shown.
        // A failure here skips the test.
        QVERIFY(QTest::qWaitForWindowExposed(edit_.get()));
    }
    void cleanup() { edit_.reset(); }

    void isTheProgramsOwn()
    {
        QAccessibleInterface *box = accessible();
        // The null checks come first, so that a missing interface fails here instead of crashing
        // in the calls below.
        QVERIFY(box && box->textInterface() && box->editableTextInterface());
        QCOMPARE(box->role(), QAccessible::EditableText);
        QVERIFY(box->state().editable && !box->state().multiLine && !box->state().passwordEdit);
    }

    // At the end of the text the toolkit's own interface looked for the end
    // of the word or sentence forever; these rows end.
    void units_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<int>("boundary");
        QTest::addColumn<QString>("call");
        QTest::addColumn<int>("offset");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        // The columns are of type int and Qt Test rejects a value of another type, so the enum
        // values are copied into ints here; units() casts them back.
        const int word = QAccessible::WordBoundary;
        const int sentence = QAccessible::SentenceBoundary;
        const int character = QAccessible::CharBoundary;
        const int line = QAccessible::LineBoundary;
        // Offset 3 is one past the last letter, yet the word that ends there is given; for a
        // character the same offset gives the empty range 3 to 3.
        QTest::newRow("word at the end") << "GER" << word << "at" << 3 << "GER" << 0 << 3;
        QTest::newRow("sentence at the end") << "GER" << sentence << "at" << 3 << "GER" << 0 << 3;
        QTest::newRow("no character at the end") << "GER" << character << "at" << 3 << "" << 3 << 3;
        QTest::newRow("character before the end")
            << "GER" << character << "before" << 3 << "R" << 2 << 3;
        QTest::newRow("word at Ctrl+Left's stop")
            << "Novak Eva" << word << "at" << 6 << "Eva" << 6 << 9;
        QTest::newRow("blank between words") << "Novak Eva" << word << "at" << 5 << " " << 5 << 6;
        // A run of blanks is a unit of its own: offset 9 counts as in "Eva" (6 to 9), so the unit
        // before it is the blank at 5, not "Novak".
        QTest::newRow("word before the last")
            << "Novak Eva" << word << "before" << 9 << " " << 5 << 6;
        QTest::newRow("word after the first")
            << "Novak Eva" << word << "after" << 0 << " " << 5 << 6;
        // With no unit left in that direction the range is empty and lies at the text's edge: 9 to
        // 9 here, 0 to 0 in the next row.
        QTest::newRow("none after the last") << "Novak Eva" << word << "after" << 7 << "" << 9 << 9;
        QTest::newRow("none before the first")
            << "Novak Eva" << word << "before" << 2 << "" << 0 << 0;
        QTest::newRow("signs and blanks between words")
            << "Mr. X" << word << "at" << 3 << ". " << 2 << 4;
        // The full stop of "Mr." ends a sentence too, so this one starts at 4; its two trailing
        // blanks, 11 and 12, belong to it, which puts the end at 13.
        QTest::newRow("sentence with its blanks")
            << "Mr. X went.  Then? ok" << sentence << "at" << 12 << "X went.  " << 4 << 13;
        QTest::newRow("last sentence from the end")
            << "Mr. X went.  Then? ok" << sentence << "before" << 21 << "Then? " << 13 << 19;
        QTest::newRow("line is the whole text")
            << "Novak Eva" << line << "at" << 4 << "Novak Eva" << 0 << 9;
        // Offsets outside the text are taken as the nearest edge: 7 as 3 here, -1 as 0 in the next
        // row.
        QTest::newRow("offset past the end") << "GER" << word << "at" << 7 << "GER" << 0 << 3;
        QTest::newRow("offset before the start")
            << "GER" << character << "at" << -1 << "G" << 0 << 1;
        QTest::newRow("empty text") << "" << word << "at" << 0 << "" << 0 << 0;
        // Offsets count QString's UTF-16 units: the word starts at 6, where UTF-8 bytes would give
        // 11.
        QTest::newRow("Cyrillic word") << "Новак Ева" << word << "at" << 9 << "Ева" << 6 << 9;
    }
    void units()
    {
        QFETCH(QString, content);
        QFETCH(int, boundary);
        QFETCH(QString, call);
        QFETCH(int, offset);
        edit_->setText(content);
        // Whatever is neither "at" nor "before" runs textAfterOffset, so a misspelt call in a row
        // would not be noticed here.
        const Query query = call == QLatin1String("at") ? &QAccessibleTextInterface::textAtOffset
                            : call == QLatin1String("before")
                                ? &QAccessibleTextInterface::textBeforeOffset
                                : &QAccessibleTextInterface::textAfterOffset;
        // No row expects -2, so an output the query leaves unset fails the comparison.
        int start = -2;
        int end = -2;
        const QString unit = (text()->*query)(
            offset, static_cast<QAccessible::TextBoundaryType>(boundary), &start, &end);
        QTEST(unit, "unit");
        QTEST(start, "start");
        QTEST(end, "end");
    }

    // An edit through the interface is typing: the box checks it, reports
    // the change, and takes it back on undo.
    void editsAreTyping()
    {
        edit_->setText(QStringLiteral("Novak Eva"));
        // The spy starts after setText(), so it counts the edit alone; setText() also clears the
        // undo history, leaving undo() just the replacement to take back.
        QSignalSpy changed(edit_.get(), &QLineEdit::textChanged);
        QAccessibleEditableTextInterface *editable = accessible()->editableTextInterface();
        // The end offset is exclusive: 6 to 9 is "Eva". Removal and insertion must come as one
        // change and one undo step, with the caret after the new text, at 6 + 4 = 10.
        editable->replaceText(6, 9, QStringLiteral("Finn"));
        QCOMPARE(edit_->text(), QStringLiteral("Novak Finn"));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(edit_->cursorPosition(), 10);
        edit_->undo();
        QCOMPARE(edit_->text(), QStringLiteral("Novak Eva"));
        editable->deleteText(0, 6);
        // "Eva" is left, so 99 lies past its end and the sign is appended.
        editable->insertText(99, QStringLiteral("!"));
        QCOMPARE(edit_->text(), QStringLiteral("Eva!"));
        edit_->setReadOnly(true);
        editable->deleteText(0, 3);
        QCOMPARE(edit_->text(), QStringLiteral("Eva!"));
        QVERIFY(accessible()->state().readOnly && !accessible()->state().editable);
    }

    void caretAndSelection()
    {
        edit_->setText(QStringLiteral("Novak Eva"));
        // The first argument is the selection's index, 0 being the only one a line edit can have;
        // the end 99 is cut to the text's length, 9.
        text()->setSelection(0, 6, 99);
        QCOMPARE(edit_->selectedText(), QStringLiteral("Eva"));
        QCOMPARE(text()->selectionCount(), 1);
        int start = 0;
        int end = 0;
        text()->selection(0, &start, &end);
        QCOMPARE(start, 6);
        QCOMPARE(end, 9);
        text()->removeSelection(0);
        QCOMPARE(text()->selectionCount(), 0);
        text()->setCursorPosition(2);
        QCOMPARE(edit_->cursorPosition(), 2);
        QCOMPARE(text()->cursorPosition(), 2);
        QCOMPARE(text()->text(1, 4), QStringLiteral("ova"));
        // An end of -1 means up to the end of the text.
        QCOMPARE(text()->text(6, -1), QStringLiteral("Eva"));
    }

    // A password is read as its masks, never its letters.
    void passwordShowsMasks()
    {
        edit_->setEchoMode(QLineEdit::Password);
        edit_->setText(QStringLiteral("secret"));
        QVERIFY(accessible()->state().passwordEdit);
        QCOMPARE(text()->text(0, -1), edit_->displayText());
        // Comparing with displayText() alone would also pass if both showed the letters.
        QVERIFY(!text()->text(0, -1).contains(QLatin1String("secret")));
        QCOMPARE(accessible()->text(QAccessible::Value), edit_->displayText());
    }

    // Each character has its place on the screen, left to right, and the
    // point in its middle names it.
    void characterPlaces()
    {
        edit_->setText(QStringLiteral("Novak Eva"));
        edit_->setCursorPosition(4);
        int left = -1;
        for (int offset = 0; offset < 9; ++offset) {
            // The rectangle is in screen coordinates, as offsetAtPoint() expects, so its centre
            // can be passed straight back.
            const QRect rect = text()->characterRect(offset);
            QVERIFY2(rect.width() > 0 && rect.left() > left, qPrintable(QString::number(offset)));
            left = rect.left();
            QCOMPARE(text()->offsetAtPoint(rect.center()), offset);
        }
        // Offset 9 is a valid caret position but has no character, hence no area.
        QVERIFY(text()->characterRect(9).isEmpty());
        QCOMPARE(text()->offsetAtPoint(edit_->mapToGlobal(QPoint(-5, -5))), -1);
    }
};

} // namespace

QTEST_MAIN(LineEditAccessibleTest)
#include "lineedit_accessible_test.moc"
