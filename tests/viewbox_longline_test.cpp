// Lines far longer than a window of the viewing box: wrapped as
// QPlainTextEdit, its reference, wraps them whole, each word found shown
// whole, a line of ten million units, a double click on a long word, and a
// far jump that lays out only a few windows.

#include "viewbox.h"
#include "viewboxwindows.h"

#include "support/viewboxpair.h"
#include "support/viewboxsteps.h"
#include "support/viewboxtexts.h"

#include <QAccessible>
#include <QApplication>
#include <QString>
#include <QTest>
#include <QTextLayout>

#include <algorithm>
#include <cstddef>
#include <numeric>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using rv::fixture::assign;
using rv::fixture::mixedWords;
using rv::fixture::numberedWords;
using rv::fixture::pressAndRelease;

using Position = rv::ViewBox::Position;

} // namespace

class ViewBoxLongLineTest : public QObject, private rv::fixture::BoxPair
{
    Q_OBJECT

private slots:
    void initTestCase() { rv::setUpApplication(); }
    void cleanup() { closeBoxes(); }

    // A line longer than a window wraps as the reference wraps it whole:
    // every row of the reference starts a row of the box, and the unit
    // before it is on the box's row before.
    void longLinesWrapAsTheReference_data()
    {
        QTest::addColumn<QString>("line");
        const QString word = QString(700, QLatin1Char('x')); // far wider than the box
        QString sevens;
        while (sevens.size() < 30'000)
            sevens += QString(96, QLatin1Char('7')) + QLatin1Char(' ');
        QTest::newRow("words of ten units") << numberedWords(3000);
        QTest::newRow("words of every length") << mixedWords(30'000);
        QTest::newRow("words wider than the box across windows' edges")
            << numberedWords(400) + word + QLatin1Char(' ') + numberedWords(380) + word + word +
                   QLatin1Char(' ') + numberedWords(1500);
        QTest::newRow("no space for 9000 units") << numberedWords(100) +
                                                        QString(9000, QLatin1Char('y')) +
                                                        QLatin1Char(' ') + numberedWords(100);
        QTest::newRow("words each wider than the box") << sevens;
    }

    void longLinesWrapAsTheReference()
    {
        QFETCH(QString, line);
        makeBoxes();
        QVERIFY(apply(assign(line + QStringLiteral("\nthe next line"))));
        const QTextLayout *reference = reference_->document()->firstBlock().layout();
        QVERIFY(reference->lineCount() > 100);
        std::vector<Position> rows;
        for (int i = 0; i < reference->lineCount(); ++i)
            rows.push_back(reference->lineAt(i).textStart());
        // The box finds its rows from what it knows, so they are asked in
        // three orders, each of a fresh box: from the start, from the end
        // and at random.
        std::vector<std::size_t> forwards(rows.size());
        std::iota(forwards.begin(), forwards.end(), std::size_t{0});
        std::vector<std::size_t> backwards(forwards.rbegin(), forwards.rend());
        std::vector<std::size_t> shuffled = forwards;
        std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(5));
        const std::pair<const char *, const std::vector<std::size_t> &> orders[] = {
            {"from the start", forwards}, {"from the end", backwards}, {"at random", shuffled}};
        for (const auto &[pass, order] : orders) {
            box_->setList(line.toStdU16String());
            for (const std::size_t i : order) {
                const Position start = rows[i];
                const QString where = QStringLiteral("%1, row %2 of the reference, at %3: ")
                                          .arg(QLatin1String(pass))
                                          .arg(i)
                                          .arg(start) +
                                      line.mid(start, 20);
                QVERIFY2(box_->accessibleBoundaries(start, QAccessible::LineBoundary).first ==
                             start,
                         qPrintable(where));
                if (i > 0)
                    QVERIFY2(
                        box_->accessibleBoundaries(start - 1, QAccessible::LineBoundary).first ==
                            rows[i - 1],
                        qPrintable(where));
            }
        }
        // The last row is in view after Ctrl+End in a fresh box.
        box_->setList(line.toStdU16String());
        QTest::keyClick(box_, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(box_->firstVisiblePosition(), rows.back());
    }

    // Find selects each word of a long line in turn, and the box shows it
    // whole on the row in view, also where the line is cut into windows.
    void findShowsEachWordOfALongLineWhole()
    {
        makeBoxes();
        box_->fitOneLine();
        const QString line = numberedWords(1500);
        box_->setList(line.toStdU16String());
        for (int i = 0; i < 1500; ++i) {
            const Position at = i * 10;
            box_->setSelection(at, 5);
            const Position top = box_->firstVisiblePosition();
            const auto [from, to] = box_->accessibleBoundaries(top, QAccessible::LineBoundary);
            QVERIFY2(from <= at && to >= at + 9,
                     qPrintable(line.mid(at, 9) + QStringLiteral(" in view as ") +
                                line.mid(from, to - from)));
        }
    }

    // A damaged base can be one line of many megabytes: it opens, scrolls
    // and takes keys at once, far into the line too.
    void aLineOfTenMillionUnits()
    {
        makeBoxes();
        box_->fitOneLine();
        box_->setFocus();
        rv::ViewBox &box = *box_;
        std::u16string line(10'000'000, u'7');
        for (std::size_t i = 100; i < line.size(); i += 97)
            line[i] = u' ';
        box.setList(std::move(line));
        QCOMPARE(box.firstVisiblePosition(), 0);
        QTest::keyClick(&box, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(box.caretPosition(), 10'000'000);
        QVERIFY(box.firstVisiblePosition() > 10'000'000 - 4096);
        QTest::keyClick(&box, Qt::Key_X);
        QTest::keyClick(&box, Qt::Key_Backspace);
        QTest::keyClick(&box, Qt::Key_Backspace);
        QCOMPARE(box.store().size(), 9'999'999);
        box.setSelection(5'000'000, 6);
        QVERIFY(box.firstVisiblePosition() <= 5'000'006);
        QVERIFY(box.firstVisiblePosition() > 5'000'006 - 4096);
        QTest::keyClick(&box, Qt::Key_Down);
        QTest::keyClick(&box, Qt::Key_Up);
        QTest::keyClick(&box, Qt::Key_Home);
        QVERIFY(box.caretPosition() > 5'000'000 - 4096);
        QVERIFY(box.caretRect().top() >= 0);
        box.viewport()->grab();
    }

    // A double click selects the whole word under it, however long: a word
    // of a million units and one of thousands, clicked at its start and in
    // a window far into it.
    void aDoubleClickSelectsAWholeLongWord_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("from");
        QTest::newRow("5000 units, at its start") << 5000 << 0;
        QTest::newRow("a million units, at its start") << 1'000'000 << 0;
        QTest::newRow("a million units, far into it") << 1'000'000 << 600'000;
    }

    void aDoubleClickSelectsAWholeLongWord()
    {
        QFETCH(int, length);
        QFETCH(int, from);
        makeBoxes();
        box_->fitOneLine();
        box_->setFocus();
        rv::ViewBox &box = *box_;
        std::u16string line = u"ab " + std::u16string(static_cast<std::size_t>(length), u'7');
        line += u" cd";
        box.setList(std::move(line));
        box.setSelection(3 + from, 0); // brings that part of the word into view
        const QPoint at = box.caretRect().center() + QPoint(4, 0);
        pressAndRelease(box.viewport(), at, Qt::NoModifier);
        pressAndRelease(box.viewport(), at, Qt::NoModifier, QEvent::MouseButtonDblClick);
        QCOMPARE(box.selectionStart(), 3);
        QCOMPARE(box.selectionLength(), length);
    }

    // A far jump into a line whose rows never meet (no space at all, or
    // words all of one width) lays out a few windows, not the whole way
    // there: that froze the box for seconds at 20 M units.
    void aFarJumpLaysOutAFewWindows_data()
    {
        QTest::addColumn<QString>("word");
        QTest::newRow("no space") << QStringLiteral("7");
        QTest::newRow("words of one width") << QStringLiteral("7777777 ");
    }

    void aFarJumpLaysOutAFewWindows()
    {
        QFETCH(QString, word);
        constexpr rv::TextStore::Position size = 20'000'000;
        std::u16string line;
        line.reserve(size);
        while (line.size() < size)
            line.append(reinterpret_cast<const char16_t *>(word.utf16()),
                        static_cast<std::size_t>(word.size()));
        line.resize(size);
        rv::TextStore store;
        store.adopt(std::move(line));
        // Rows of 50 units from wherever they start, so rows from two
        // starts never meet, and no word is wider than a row.
        rv::TextStore::Position laidOut = 0;
        rv::LineWindows windows({
            [&](rv::TextStore::Position from, rv::TextStore::Position to) {
                laidOut += to - from;
                std::vector<rv::TextStore::Position> starts;
                for (rv::TextStore::Position at = from; at < to; at += 50)
                    starts.push_back(at);
                return starts;
            },
            [](rv::TextStore::Position, rv::TextStore::Position) { return false; },
            [] { return rv::TextStore::Position{1} << 20; },
        });
        for (const rv::TextStore::Position position : {size - 10, size / 2, size, size / 4 + 3}) {
            laidOut = 0;
            const rv::LineWindows::Window window = windows.at(store, 0, position);
            QVERIFY2(window.start <= position && (position < window.end || position == size),
                     qPrintable(QStringLiteral("%1 in [%2, %3)")
                                    .arg(position)
                                    .arg(window.start)
                                    .arg(window.end)));
            QVERIFY2(laidOut <= 64 * rv::LineWindows::units,
                     qPrintable(QStringLiteral("%1 units laid out").arg(laidOut)));
        }
    }
};

QTEST_MAIN(ViewBoxLongLineTest)
#include "viewbox_longline_test.moc"
