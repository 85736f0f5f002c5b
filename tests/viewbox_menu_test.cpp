// The viewing box's context menu: its actions, texts and states as
// QPlainTextEdit, its reference, has them, and the Menu key opening it in
// the box.

#include "viewbox.h"

#include "support/viewboxpair.h"
#include "support/viewboxsteps.h"
#include "support/viewboxtexts.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QRect>
#include <QScopeGuard>
#include <QString>
#include <QTest>

#include <memory>

namespace {

using rv::fixture::assign;
using rv::fixture::clipboard;
using rv::fixture::sampleText;
using rv::fixture::select;
using rv::fixture::type;

} // namespace

class ViewBoxMenuTest : public QObject, private rv::fixture::BoxPair
{
    Q_OBJECT

private slots:
    void initTestCase() { rv::setUpApplication(); }
    void cleanup() { closeBoxes(); }

    // The context menu: the reference's actions, texts and states.
    void contextMenuAsTheReference_data()
    {
        QTest::addColumn<int>("state");
        QTest::newRow("empty") << 0;
        QTest::newRow("a selection") << 1;
        QTest::newRow("after an edit, with text to paste") << 2;
    }

    void contextMenuAsTheReference()
    {
        QFETCH(int, state);
        makeBoxes();
        if (state >= 1) {
            QVERIFY(apply(assign(sampleText())));
            QVERIFY(apply(select(3, 4)));
        }
        if (state == 2) {
            QVERIFY(apply(type(QStringLiteral("x"))));
            QVERIFY(apply(clipboard(QStringLiteral("paste me"))));
        }
        const std::unique_ptr<QMenu> theirs(reference_->createStandardContextMenu());
        const std::unique_ptr<QMenu> mine(box_->createStandardContextMenu());
        QCOMPARE(mine->actions().size(), theirs->actions().size());
        for (qsizetype i = 0; i < theirs->actions().size(); ++i) {
            const QAction *expected = theirs->actions().at(i);
            const QAction *got = mine->actions().at(i);
            QCOMPARE(got->text(), expected->text());
            QVERIFY2(got->isEnabled() == expected->isEnabled(), qPrintable(got->text()));
            QCOMPARE(got->objectName(), expected->objectName());
            QCOMPARE(got->isEnabled(), expected->isEnabled());
            QCOMPARE(got->isSeparator(), expected->isSeparator());
        }
    }

    // The Menu key opens the menu at the caret while the caret is in view,
    // and inside the box while it is not (after Ctrl+A it is at the end).
    void menuKeyOpensTheMenuInTheBox_data()
    {
        QTest::addColumn<bool>("selectAll");
        QTest::newRow("caret in view") << false;
        QTest::newRow("after Ctrl+A") << true;
    }

    void menuKeyOpensTheMenuInTheBox()
    {
        QFETCH(bool, selectAll);
        makeBoxes();
        QVERIFY(apply(assign(sampleText())));
        box_->setFocus();
        box_->setSelection(3, 0);
        if (selectAll)
            QTest::keyClick(box_, Qt::Key_A, Qt::ControlModifier);
        // What the window sends its focus widget for the Menu key.
        const QPoint caret = box_->inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
        QContextMenuEvent event(QContextMenuEvent::Keyboard, caret, box_->mapToGlobal(caret));
        QApplication::sendEvent(box_, &event);
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QVERIFY(menu);
        const auto close = qScopeGuard([menu] { menu->close(); });
        const QRect view(box_->viewport()->mapToGlobal(QPoint()), box_->viewport()->size());
        QVERIFY2(view.contains(menu->pos()),
                 qPrintable(QStringLiteral("menu at %1,%2, box at %3,%4 %5x%6")
                                .arg(menu->pos().x())
                                .arg(menu->pos().y())
                                .arg(view.x())
                                .arg(view.y())
                                .arg(view.width())
                                .arg(view.height())));
        if (!selectAll)
            QCOMPARE(menu->pos(), box_->mapToGlobal(caret));
    }
};

QTEST_MAIN(ViewBoxMenuTest)
#include "viewbox_menu_test.moc"
