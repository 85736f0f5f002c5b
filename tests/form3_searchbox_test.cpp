// The search box: no limit to its length, each change enabling "Searsh",
// and its selection kept while the focus is away.

#include "form3.h"

#include "support/form3window.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QWidget>

#include <algorithm>

using rv::fixture::highlightedPixels;

// QTest runs init and cleanup around each test and each data row, so no case relies on text or
// focus left by another. form_ and searchFor come from the fixture base.
class Form3SearchBoxTest : public QObject, private rv::fixture::Form3Window
{
    Q_OBJECT

private slots:
    void initTestCase() { rv::setUpApplication(); }
    void init() { openWindow(); }
    void cleanup() { closeWindow(); }

    void searchBoxHasNoLengthLimit()
    {
        rv::Form3 &form = *form_;
        // Well above 32767, where a QLineEdit cuts its text by default, so a box left at that
        // default would fail the size check.
        const QString longText(100000, QLatin1Char('a'));
        form.ts->setText(longText);
        QCOMPARE(form.ts->text().size(), longText.size());
    }

    void searchBoxChangeEnablesSearsh()
    {
        rv::Form3 &form = *form_;
        form.ts->setFocus();
        QTest::keyClick(form.ts, Qt::Key_A);
        QVERIFY(form.p2->isEnabled());
        QTest::keyClick(form.ts, Qt::Key_Backspace);
        QVERIFY(form.ts->text().isEmpty());
        QVERIFY(form.p2->isEnabled()); // also after a change that empties it
        QCOMPARE(form.position(), 1);
    }

    // The search box keeps its selection and caret while the focus is away,
    // hidden, however the focus leaves and comes back.
    void searchBoxKeepsItsSelection_data()
    {
        QTest::addColumn<int>("anchor");
        QTest::addColumn<int>("caret");
        QTest::addColumn<QString>("away");
        QTest::newRow("Tab away, Shift+Tab back") << 6 << 9 << QStringLiteral("tab");
        QTest::newRow("selected backwards") << 9 << 6 << QStringLiteral("tab");
        QTest::newRow("Shift+Tab away, Tab back") << 6 << 9 << QStringLiteral("backtab");
        // With nothing selected, a plain QLineEdit selects all its text when Tab or Shift+Tab
        // enters it; this row would catch that.
        QTest::newRow("a caret alone") << 3 << 3 << QStringLiteral("tab");
        QTest::newRow("another window active") << 6 << 9 << QStringLiteral("window");
        QTest::newRow("the box clicked, then Tab") << 0 << 5 << QStringLiteral("click");
    }

    void searchBoxKeepsItsSelection()
    {
        QFETCH(int, anchor);
        QFETCH(int, caret);
        QFETCH(QString, away);
        rv::Form3 &form = *form_;
        searchFor(QStringLiteral("Novak Eva"));
        form.ts->setFocus();
        // The second argument is a length and may be negative: anchor 9 and caret 6 give -3, which
        // selects "Eva" with the caret before it.
        form.ts->setSelection(anchor, caret - anchor);
        const QString selected = form.ts->selectedText();
        // Shows that the highlight can be seen at all, without which the zero count below would
        // prove nothing.
        QCOMPARE(highlightedPixels(form.ts) > 0, anchor != caret);

        QWidget other;
        if (away == QStringLiteral("tab")) {
            QTest::keyClick(form.ts, Qt::Key_Tab);
        } else if (away == QStringLiteral("backtab")) {
            QTest::keyClick(form.ts, Qt::Key_Backtab, Qt::ShiftModifier);
        } else if (away == QStringLiteral("window")) {
            other.show();
            QApplication::setActiveWindow(&other);
            QVERIFY(QTest::qWaitForWindowActive(&other));
        } else {
            QTest::mouseClick(form.all->viewport(), Qt::LeftButton);
        }
        // A change of window need not move the focus inside the form, so an inactive form counts
        // as away too.
        QVERIFY(QApplication::focusWidget() != form.ts || !form.isActiveWindow());
        QCOMPARE(highlightedPixels(form.ts), 0);

        if (away == QStringLiteral("tab")) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        } else if (away == QStringLiteral("window")) {
            QApplication::setActiveWindow(form_.get());
            QVERIFY(QTest::qWaitForWindowActive(form_.get()));
        } else {
            // Serves "backtab" and "click": both left the focus on the list, which comes just
            // before the search box in the Tab order.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        QVERIFY(form.ts->hasFocus());
        QCOMPARE(form.ts->selectedText(), selected);
        // selectionStart is the lower end whichever way the selection was made, and -1 without
        // one; only the caret check below tells 6 to 9 from 9 to 6.
        QCOMPARE(form.ts->selectionStart(), anchor == caret ? -1 : std::min(anchor, caret));
        QCOMPARE(form.ts->cursorPosition(), caret);
        QCOMPARE(highlightedPixels(form.ts) > 0, anchor != caret);
    }
};

QTEST_MAIN(Form3SearchBoxTest)
#include "form3_searchbox_test.moc"
