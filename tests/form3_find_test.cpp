// "Searsh" finds the next occurrence: successive presses, line breaks in the
// search text, a change of it or of the list between presses, matches far
// into the list, " Not found" each time and only then, and the selection it
// shows in the box.

#include "form3.h"

#include "support/form3window.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <cstdint>
#include <string>

using rv::fixture::caretLine;
using rv::fixture::highlightedPixels;
using rv::fixture::selectedText;
using rv::fixture::topLine;

class Form3FindTest : public QObject, private rv::fixture::Form3Window
{
    Q_OBJECT

private slots:
    void initTestCase() { rv::setUpApplication(); }
    void init() { openWindow(); }
    void cleanup() { closeWindow(); }

    // Find next.

    void successivePressesSelectSuccessiveOccurrences()
    {
        rv::Form3 &form = *form_;
        QVERIFY(load(u"1 Ivanov 2500\r\n2 Petrov 2400\r\n",
                     u"3 Ivanova 2300\r\n4 Sidorov\r\n5 Ivanov"));
        const QString list = form.allText();
        const QString name = QStringLiteral("Ivanov");
        searchFor(name);
        int from = 0;
        for (const int line : {0, 2, 4}) {
            const int k = static_cast<int>(list.indexOf(name, from)) + 1;
            QVERIFY(pressQuietly(form.p2));
            QCOMPARE(form.all->selectionStart(), k - 1);
            QCOMPARE(selectedText(*form.all), name);
            QCOMPARE(form.position(), k + name.size());
            QCOMPARE(caretLine(*form.all), line);
            QCOMPARE(topLine(form), line); // the box shows that line
            from = k - 1 + static_cast<int>(name.size());
        }
        // After the last one: " Not found", and nothing moves.
        const std::int64_t last = form.position();
        QCOMPARE(errorBoxAfter(form.p2), QStringLiteral(" Not found"));
        QCOMPARE(form.position(), last);
        QCOMPARE(selectedText(*form.all), name);
        QCOMPARE(caretLine(*form.all), 4);
        QCOMPARE(errorBoxAfter(form.p2), QStringLiteral(" Not found")); // no wrap-around
    }

    // A search text pasted from a Windows clipboard holds CR LF; the box
    // holds a line break as one unit, and the search text stands for it.
    void searchTextWithWindowsLineBreaks_data()
    {
        QTest::addColumn<QString>("needle");
        QTest::newRow("CR LF") << QStringLiteral("2500\r\n2");
        QTest::newRow("lone CR") << QStringLiteral("2500\r2");
        QTest::newRow("LF") << QStringLiteral("2500\n2");
    }

    void searchTextWithWindowsLineBreaks()
    {
        QFETCH(QString, needle);
        rv::Form3 &form = *form_;
        QVERIFY(load(u"1 Ivanov 2500\r\n2 Petrov 2400\r\n"));
        QGuiApplication::clipboard()->setText(needle);
        form.ts->setFocus();
        QTest::keySequence(form.ts, QKeySequence::Paste);
        QCOMPARE(form.ts->text(), needle); // the line edit keeps what was pasted
        QVERIFY(pressQuietly(form.p2));
        QCOMPARE(form.all->selectionStart(), 9);
        QCOMPARE(selectedText(*form.all), QStringLiteral("2500\n2"));
        QCOMPARE(form.position(), 10 + 6);
        QCOMPARE(errorBoxAfter(form.p2), QStringLiteral(" Not found")); // the one occurrence
    }

    void searchBoxChangeStartsOver()
    {
        rv::Form3 &form = *form_;
        QVERIFY(loadAndFind(u"aaaa", QStringLiteral("aa")));
        QVERIFY(pressQuietly(form.p2));
        QCOMPARE(form.position(), 5);
        form.ts->setFocus();
        QTest::keyClick(form.ts, Qt::Key_X);
        QTest::keyClick(form.ts, Qt::Key_Backspace);
        QCOMPARE(form.ts->text(), QStringLiteral("aa"));
        QCOMPARE(form.position(), 1);
        QVERIFY(pressQuietly(form.p2));
        QCOMPARE(form.all->selectionStart(), 0);
        QCOMPARE(form.position(), 3);
    }

    void editingTheListKeepsThePosition()
    {
        rv::Form3 &form = *form_;
        QVERIFY(loadAndFind(u"1 Ivanov\r\n2 Ivanov\r\n3 Ivanov", QStringLiteral("Ivanov")));
        QCOMPARE(form.position(), 9);
        form.all->replaceText(0, 0, QStringLiteral("Ivanov ")); // typed at the very start
        QCOMPARE(form.position(), 9);
        QVERIFY(pressQuietly(form.p2));
        const int expected = static_cast<int>(form.allText().indexOf(QStringLiteral("Ivanov"), 8));
        QCOMPARE(form.all->selectionStart(), expected);
        QCOMPARE(caretLine(*form.all), 0); // "1 Ivanov" itself, moved on
    }

    // Deleting from the list between presses: the next press reads the list
    // as it now is, not as it was read before.
    void deletingFromTheListBetweenPresses()
    {
        rv::Form3 &form = *form_;
        QVERIFY(loadAndFind(u"1 Ivanov\r\n2 Petrov\r\n3 Ivanov\r\n4 Sidorov",
                            QStringLiteral("Ivanov")));
        QCOMPARE(form.position(), 9);
        form.all->replaceText(9, 18, QString()); // "2 Petrov\n"
        QVERIFY(pressQuietly(form.p2));
        QCOMPARE(selectedText(*form.all), QStringLiteral("Ivanov"));
        QCOMPARE(form.all->selectionStart(), 11);
        QCOMPARE(form.position(), 18);
    }

    void matchFarPast32767()
    {
        rv::Form3 &form = *form_;
        std::u16string list;
        for (int i = 0; i < 4000; ++i)
            list += u"1234 Petrov Pavel 2300\r\n";
        list += u"9999 Zebra";
        QVERIFY(loadAndFind(list, QStringLiteral("Zebra")));
        const int k = 4000 * 23 + 6; // each line is 23 characters with its line break
        QCOMPARE(form.all->selectionStart(), k - 1);
        QCOMPARE(form.position(), k + 5);
        QCOMPARE(topLine(form), 4000);
        QCOMPARE(errorBoxAfter(form.p2), QStringLiteral(" Not found"));
        QVERIFY(form.isVisible()); // the program goes on
    }

    void emptySearchTextStaysPut()
    {
        rv::Form3 &form = *form_;
        QVERIFY(load(u"abc"));
        searchFor(QStringLiteral("x"));
        form.ts->clear();
        for (int i = 0; i < 2; ++i) {
            QVERIFY(pressQuietly(form.p2));
            QCOMPARE(form.all->caretPosition(), 0);
            QVERIFY(!form.all->hasSelection());
            QCOMPARE(form.position(), 1);
        }
    }

    void emptyListIsNotFound()
    {
        rv::Form3 &form = *form_;
        searchFor(QStringLiteral("a"));
        QCOMPARE(errorBoxAfter(form.p2), QStringLiteral(" Not found"));
        QCOMPARE(form.position(), 1);
    }

    // " Not found" is made ready while the window is idle: no other window
    // shows until a search finds nothing, and each search that does shows
    // it again, an open's error box between them still its own.
    void notFoundShowsEachTimeAndOnlyThen()
    {
        rv::Form3 &form = *form_;
        const auto shownWindows = [] {
            const QWidgetList windows = QApplication::topLevelWidgets();
            return std::count_if(windows.begin(), windows.end(),
                                 [](const QWidget *window) { return window->isVisible(); });
        };
        QTest::qWait(200);
        QCOMPARE(shownWindows(), 1);
        searchFor(QStringLiteral("a"));
        QCOMPARE(errorBoxAfter(form.p2), QStringLiteral(" Not found"));
        QCOMPARE(shownWindows(), 1);
        const QString error = errorBoxAfter(form.p); // no base
        QVERIFY2(error.startsWith(QStringLiteral("Error 2: ")), qPrintable(error));
        QCOMPARE(errorBoxAfter(form.p2), QStringLiteral(" Not found"));
        QCOMPARE(shownWindows(), 1);
        QCOMPARE(form.position(), 1);
    }

    // The search for the next press runs on while the window waits; what it
    // found stands only for the list it searched: an occurrence typed in
    // before it since is the one found.
    void anEditAfterTheSearchRanAheadIsSearchedAnew()
    {
        rv::Form3 &form = *form_;
        QVERIFY(load(u"abc\r\nxyz"));
        searchFor(QStringLiteral("xyz"));
        QTest::qWait(50); // idle: the search has run ahead to the match
        form.all->setFocus();
        QTest::keyClicks(form.all, QStringLiteral("xyz"));
        QCOMPARE(form.allText(), QStringLiteral("xyzabc\nxyz"));
        QVERIFY(pressQuietly(form.p2));
        QCOMPARE(form.all->selectionStart(), 0);
        QCOMPARE(form.position(), 4);
        QVERIFY(pressQuietly(form.p2));
        QCOMPARE(form.all->selectionStart(), 7);
        QCOMPARE(errorBoxAfter(form.p2), QStringLiteral(" Not found"));
    }

    void selectionShowsOnlyInTheBox()
    {
        rv::Form3 &form = *form_;
        QVERIFY(loadAndFind(u"1 Ivanov 2500", QStringLiteral("Ivanov")));
        QVERIFY(form.p2->hasFocus());
        QCOMPARE(highlightedPixels(form.all), 0);
        QTest::keyClick(form.p2, Qt::Key_Tab); // on to the box
        QVERIFY(form.all->hasFocus());
        QCOMPARE(selectedText(*form.all), QStringLiteral("Ivanov"));
        QVERIFY(highlightedPixels(form.all) > 0);
    }
};

QTEST_MAIN(Form3FindTest)
#include "form3_find_test.moc"
