// What input methods ask of the viewing box, answered as QPlainTextEdit, its
// reference, answers it, and a selection an input method sets.

#include "viewbox.h"

#include "support/viewboxpair.h"
#include "support/viewboxsteps.h"
#include "support/viewboxtexts.h"

#include <QApplication>
#include <QDebug>
#include <QInputMethodEvent>
#include <QRect>
#include <QString>
#include <QTest>
#include <QVariant>

#include <cstdlib>
#include <string>

namespace {

using rv::fixture::assign;
using rv::fixture::sampleText;
using rv::fixture::select;

using Position = rv::ViewBox::Position;

} // namespace

class ViewBoxInputMethodTest : public QObject, private rv::fixture::BoxPair
{
    Q_OBJECT

private slots:
    void initTestCase() { rv::setUpApplication(); }
    void cleanup() { closeBoxes(); }

    // What input methods ask, answered as the reference answers it.
    void inputMethodQueriesAsTheReference_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("length");
        QTest::newRow("caret at the start") << 0 << 0;
        QTest::newRow("caret in a wrapped line") << 130 << 0;
        QTest::newRow("selection within a line") << 40 << 12;
        QTest::newRow("selection over lines") << 20 << 50;
    }

    void inputMethodQueriesAsTheReference()
    {
        QFETCH(int, start);
        QFETCH(int, length);
        makeBoxes();
        QVERIFY(apply(assign(sampleText())));
        QVERIFY(apply(select(start, length)));
        for (const Qt::InputMethodQuery query :
             {Qt::ImEnabled, Qt::ImCursorPosition, Qt::ImAnchorPosition, Qt::ImSurroundingText,
              Qt::ImCurrentSelection, Qt::ImCursorRectangle, Qt::ImFont, Qt::ImReadOnly}) {
            QVariant theirs = reference_->inputMethodQuery(query);
            QVariant mine = box_->inputMethodQuery(query);
            // The box answers in its own coordinates, as input methods take
            // them; the reference in its viewport's, off by the margins.
            // The reference may also stand a fraction of a pixel lower in the
            // view that the comparison gives both.
            if (query == Qt::ImCursorRectangle) {
                const QRect expected = theirs.toRectF().toAlignedRect();
                const QRect got =
                    mine.toRectF().toAlignedRect().translated(-box_->viewport()->pos());
                QVERIFY2(got.size() == expected.size() && got.x() == expected.x() &&
                             std::abs(got.y() - expected.y()) <= 1,
                         qPrintable(QDebug::toString(got) + QDebug::toString(expected)));
                continue;
            }
            QVERIFY2(mine == theirs,
                     qPrintable(QStringLiteral("query %1: %2, reference %3")
                                    .arg(query)
                                    .arg(QDebug::toString(mine), QDebug::toString(theirs))));
        }
    }

    // An input method that selects text names it in the surrounding text it
    // was given: the caret's line, or its window of a long line.
    void inputMethodSelectsWhereItWasTold_data()
    {
        QTest::addColumn<int>("lineLength");
        QTest::addColumn<int>("caret");
        QTest::newRow("a short line") << 20 << 15;
        QTest::newRow("the last window of a long line") << 10000 << 9000;
    }

    void inputMethodSelectsWhereItWasTold()
    {
        QFETCH(int, lineLength);
        QFETCH(int, caret);
        makeBoxes();
        std::u16string text = u"first\n";
        const auto lineStart = static_cast<Position>(text.size());
        text.append(static_cast<std::size_t>(lineLength), u'7');
        box_->setList(std::move(text));
        box_->setFocus();
        box_->setSelection(lineStart + caret, 0);
        const int at = box_->inputMethodQuery(Qt::ImCursorPosition).toInt();
        QVERIFY(at >= 3);
        QInputMethodEvent event(QString(), {{QInputMethodEvent::Selection, at - 3, 3, QVariant()}});
        QApplication::sendEvent(box_, &event);
        QCOMPARE(box_->anchorPosition(), lineStart + caret - 3);
        QCOMPARE(box_->caretPosition(), lineStart + caret);
    }
};

QTEST_MAIN(ViewBoxInputMethodTest)
#include "viewbox_inputmethod_test.moc"
