// What the viewing box shows as the window has it, on its own: one line
// whole, the selection hidden without the focus, the caret blinking only
// with it, and an assignment reported once.

#include "viewbox.h"

#include "support/pixels.h"
#include "support/viewboxpair.h"

#include <QColor>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPalette>
#include <QRect>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QString>
#include <QStyleHints>
#include <QTest>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace {

using rv::fixture::pixelsIn;

} // namespace

class ViewBoxSightTest : public QObject, private rv::fixture::BoxPair
{
    Q_OBJECT

    struct Sight
    {
        const char *name;
        std::function<void(ViewBoxSightTest &)> check;
    };
    static std::vector<Sight> sights();

private slots:
    void initTestCase() { rv::setUpApplication(); }
    void cleanup() { closeBoxes(); }

    // What the box shows as the window has it, each row checking the box on
    // its own.
    void showsAsTheWindowHasIt_data()
    {
        QTest::addColumn<int>("row");
        const auto rows = sights();
        for (std::size_t i = 0; i < rows.size(); ++i)
            QTest::newRow(rows[i].name) << static_cast<int>(i);
    }

    void showsAsTheWindowHasIt()
    {
        QFETCH(int, row);
        makeBoxes();
        sights()[static_cast<std::size_t>(row)].check(*this);
    }

    void caretBlinksOnlyWithTheFocus()
    {
        makeBoxes();
        box_->setList(u"caret");
        const int flash = QGuiApplication::styleHints()->cursorFlashTime();
        QVERIFY(flash >= 2);
        box_->setFocus();
        bool on = false, off = false;
        for (QElapsedTimer clock; !clock.isValid() || clock.elapsed() < flash * 2;) {
            if (!clock.isValid())
                clock.start();
            QTest::qWait(flash / 8);
            (box_->caretShown() ? on : off) = true;
        }
        QVERIFY(on && off);
        reference_->setFocus();
        for (int i = 0; i < 8; ++i) {
            QTest::qWait(flash / 8);
            QVERIFY(!box_->caretShown());
        }
        const QColor ink = box_->palette().color(QPalette::Text);
        box_->setList(std::u16string());
        QCOMPARE(pixelsIn(box_->viewport(), {ink}), 0); // no caret drawn without the focus
    }

    void assignmentReportsOnceFromInside()
    {
        makeBoxes();
        QSignalSpy changes(box_, &rv::ViewBox::textChanged);
        QString seen; // the text when the box reports the change
        const QMetaObject::Connection look =
            QObject::connect(box_, &rv::ViewBox::textChanged, [&] { seen = box_->text(); });
        const auto forget = qScopeGuard([&] { QObject::disconnect(look); });
        box_->setList(u"1 list\r\n2 line\r3");
        QCOMPARE(changes.count(), 1);
        QCOMPARE(seen, QStringLiteral("1 list\n2 line\n3"));
        QCOMPARE(box_->caretPosition(), 0);
        QCOMPARE(box_->firstVisiblePosition(), 0);
        box_->setList(std::u16string());
        QCOMPARE(changes.count(), 2);
        QVERIFY(box_->isEmpty());
    }
};

std::vector<ViewBoxSightTest::Sight> ViewBoxSightTest::sights()
{
    return {
        {"the box fits one line",
         [](ViewBoxSightTest &test) {
             // One whole line of its font inside its frame, and nothing of the
             // next: an empty first line over a line full of ink.
             rv::ViewBox &box = *test.box_;
             box.fitOneLine();
             QCOMPARE(box.viewport()->height(), box.lineHeight());
             QVERIFY(box.viewport()->geometry().top() >= box.frameWidth());
             QVERIFY(box.viewport()->geometry().bottom() < box.height() - box.frameWidth());
             box.setList(u"\n\u2588\u2588\u2588\u2588\u2588\u2588\u2588\u2588\u2588\u2588"
                         u"\u2588\u2588\nthird\nfourth");
             test.reference_->setFocus();
             const QColor ink = box.palette().color(QPalette::Text);
             QCOMPARE(pixelsIn(box.viewport(), {ink}), 0);
             box.setSelection(1, 0);
             QCOMPARE(box.firstVisiblePosition(), 1);
             QVERIFY(pixelsIn(box.viewport(), {ink}) > 0);
             // Each line the caret goes to shows whole at the top, the caret
             // in view.
             box.setFocus();
             for (int number = 0; number < 4; ++number) {
                 box.setSelection(box.store().lineStart(number), 0);
                 QCOMPARE(box.firstVisiblePosition(), box.store().lineStart(number));
                 const QRect caret = box.caretRect();
                 QVERIFY(caret.top() >= 0);
                 QVERIFY(caret.bottom() < box.viewport()->height());
             }
         }},
        {"selection hidden while unfocused",
         [](ViewBoxSightTest &test) {
             // Neither highlight, an active window's or an inactive one's,
             // shows while the focus is elsewhere; the selection is kept.
             rv::ViewBox &box = *test.box_;
             box.setList(u"a selected line");
             box.setSelection(2, 8);
             const QColor active = box.palette().color(QPalette::Active, QPalette::Highlight);
             const QColor inactive = box.palette().color(QPalette::Inactive, QPalette::Highlight);
             test.reference_->setFocus();
             QCOMPARE(pixelsIn(box.viewport(), {active, inactive}), 0);
             QCOMPARE(box.selectionLength(), 8); // hidden, not lost
             box.setFocus();
             QVERIFY(pixelsIn(box.viewport(), {active, inactive}) > 0);
             test.reference_->setFocus();
             QCOMPARE(pixelsIn(box.viewport(), {active, inactive}), 0);
             box.setFocus();
             box.selectAll();
             QVERIFY(pixelsIn(box.viewport(), {active, inactive}) > 0);
             test.reference_->setFocus();
             QCOMPARE(pixelsIn(box.viewport(), {active, inactive}), 0);
             QVERIFY(box.hasSelection());
         }},
    };
}

QTEST_MAIN(ViewBoxSightTest)
#include "viewbox_sight_test.moc"
