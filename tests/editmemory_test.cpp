// The window's viewing box with little address space to spare (the soft
// RLIMIT_AS, which ulimit -v sets): an edit that cannot get its memory shows
// "Error 12" in the window's error box and leaves the text, the caret, the
// selection and the undo history as they were, and the program goes on; a
// paste undone and dropped from redo gives its memory back. For the build
// without sanitizers: theirs reserve more address space than any limit.
#include "form3.h"

#include "support/boxwatcher.h"

#include <QAccessible>
#include <QClipboard>
#include <QDropEvent>
#include <QFile>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QTest>

#include <sys/resource.h>

#include <functional>
#include <memory>

namespace {

using rv::fixture::BoxWatcher;

constexpr rlim_t mebibyte = rlim_t{1} << 20;

// Address space the program has mapped now, as ulimit -v counts it.
rlim_t mappedBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine())
        if (line.startsWith("VmSize:"))
            return line.mid(7).trimmed().split(' ').front().toULongLong() * 1024;
    return 0;
}

// Leaves `spare` bytes of address space beyond what is mapped now, while it
// lives; then the limit is as it was.
class SpareAddressSpace
{
public:
    explicit SpareAddressSpace(rlim_t spare)
    {
        getrlimit(RLIMIT_AS, &before_);
        rlimit limited = before_;
        limited.rlim_cur = mappedBytes() + spare;
        setrlimit(RLIMIT_AS, &limited);
    }
    ~SpareAddressSpace() { setrlimit(RLIMIT_AS, &before_); }
    SpareAddressSpace(const SpareAddressSpace &) = delete;
    SpareAddressSpace &operator=(const SpareAddressSpace &) = delete;

private:
    rlimit before_{};
};

// What the box shows and keeps of its history.
struct BoxState
{
    QString text;
    rv::ViewBox::Position caret = 0;
    rv::ViewBox::Position anchor = 0;
    bool canUndo = false;
    bool canRedo = false;
    bool operator==(const BoxState &) const = default;
};

BoxState stateOf(const rv::ViewBox &box)
{
    return {box.text(), box.caretPosition(), box.anchorPosition(), box.store().canUndo(),
            box.store().canRedo()};
}

char *toString(const BoxState &state)
{
    return QTest::toString(QStringLiteral("%1 units, caret %2, anchor %3, undo %4, redo %5")
                               .arg(state.text.size())
                               .arg(state.caret)
                               .arg(state.anchor)
                               .arg(state.canUndo)
                               .arg(state.canRedo));
}

} // namespace

using Edit = std::function<void(rv::ViewBox &, const QString &big)>;
Q_DECLARE_METATYPE(Edit)

class EditMemoryTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<rv::Form3> form_;
    QString list_;
    QString big_; // some 100 MB of lines to paste

private slots:
    void initTestCase()
    {
        rv::setUpApplication();
        for (int i = 0; i < 20000; ++i)
            list_ += QStringLiteral("%1 Ivanov, Petr 2500 RUS\n").arg(i);
        big_ = QStringLiteral("Sidorov, Ivan 2400 RUS\n").repeated((50 << 20) / 23);
    }

    void init()
    {
        form_ = std::make_unique<rv::Form3>();
        form_->show();
        QApplication::setActiveWindow(form_.get());
        QVERIFY(QTest::qWaitForWindowActive(form_.get()));
        // A history with a step to undo and one to redo, and a selection.
        rv::ViewBox &box = *form_->all;
        box.setList(list_.toStdU16String());
        box.setSelection(0, 0);
        QTest::keyClicks(&box, QStringLiteral("Q"));
        box.replaceText(5, 5, QStringLiteral("ab"));
        box.undo();
        box.setSelection(10, 10);
    }

    void cleanup() { form_.reset(); }

    void failedEditLeavesTheBoxAsItWas_data()
    {
        QTest::addColumn<Edit>("edit");
        QTest::addColumn<int>("spareMiB");
        const auto key = [](Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
            return Edit([k, modifiers](rv::ViewBox &box, const QString &) {
                QTest::keyClick(&box, k, modifiers);
            });
        };
        // Too little for the room the toolkit is kept: every edit fails.
        QTest::newRow("typing") << key(Qt::Key_X) << 32;
        QTest::newRow("Enter") << key(Qt::Key_Return) << 32;
        QTest::newRow("Backspace") << key(Qt::Key_Backspace) << 32;
        QTest::newRow("Delete") << key(Qt::Key_Delete) << 32;
        QTest::newRow("cut") << key(Qt::Key_X, Qt::ControlModifier) << 32;
        QTest::newRow("undo") << key(Qt::Key_Z, Qt::ControlModifier) << 32;
        QTest::newRow("redo") << key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier) << 32;
        // Room for the toolkit, not for the 100 MB the text needs.
        QTest::newRow("paste") << key(Qt::Key_V, Qt::ControlModifier) << 84;
        QTest::newRow("drop") << Edit([](rv::ViewBox &box, const QString &big) {
            QMimeData data;
            data.setText(big);
            const QPoint at(5, 5);
            QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(box.viewport(), &enter);
            QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(box.viewport(), &drop);
        }) << 84;
        QTest::newRow("input method commit") << Edit([](rv::ViewBox &box, const QString &big) {
            QInputMethodEvent commit;
            commit.setCommitString(big);
            QCoreApplication::sendEvent(&box, &commit);
        }) << 84;
        QTest::newRow("assistive replace") << Edit([](rv::ViewBox &box, const QString &big) {
            QAccessible::queryAccessibleInterface(&box)->editableTextInterface()->replaceText(2, 12,
                                                                                              big);
        }) << 84;
    }

    void failedEditLeavesTheBoxAsItWas()
    {
        QFETCH(Edit, edit);
        QFETCH(int, spareMiB);
        rv::ViewBox &box = *form_->all;
        QGuiApplication::clipboard()->setText(big_);
        const BoxState before = stateOf(box);
        BoxWatcher watcher;
        {
            const SpareAddressSpace limit(static_cast<rlim_t>(spareMiB) * mebibyte);
            edit(box, big_);
        }
        QCOMPARE(watcher.seen.size(), 1);
        QVERIFY2(watcher.seen.front().text.startsWith(QStringLiteral("Error 12: ")),
                 qPrintable(watcher.seen.front().text));
        QCOMPARE(stateOf(box), before);
        // The history is whole: redo, then undo of both steps.
        box.redo();
        QString redone = QStringLiteral("Q") + list_;
        QCOMPARE(box.text(), redone.insert(5, QStringLiteral("ab")));
        box.undo();
        box.undo();
        QCOMPARE(box.text(), list_);
        // And the program goes on: with room, the edit is made.
        box.redo();
        box.setSelection(10, 10);
        edit(box, big_);
        QVERIFY(stateOf(box) != before);
    }

    // Typing over a selection is one step of several edits: without the
    // room, neither its undo nor its redo is made, each says "Error 12", and
    // the step stays whole.
    void failedUndoOfAStepOfSeveralEditsLeavesItWhole()
    {
        rv::ViewBox &box = *form_->all;
        box.setSelection(20, 10);
        QTest::keyClicks(&box, QStringLiteral("XY"));
        const QString typed = box.text();
        QString expected = QStringLiteral("Q") + list_;
        QCOMPARE(typed, expected.replace(20, 10, QStringLiteral("XY")));
        for (const Qt::KeyboardModifiers redo : {Qt::NoModifier, Qt::ShiftModifier}) {
            const BoxState before = stateOf(box);
            BoxWatcher watcher;
            {
                const SpareAddressSpace limit(32 * mebibyte);
                QTest::keyClick(&box, Qt::Key_Z, Qt::ControlModifier | redo);
            }
            QCOMPARE(watcher.seen.size(), 1);
            QVERIFY2(watcher.seen.front().text.startsWith(QStringLiteral("Error 12: ")),
                     qPrintable(watcher.seen.front().text));
            QCOMPARE(stateOf(box), before);
            // With the room, the whole step is taken back, or made again.
            QTest::keyClick(&box, Qt::Key_Z, Qt::ControlModifier | redo);
            QCOMPARE(box.text(), redo ? typed : QStringLiteral("Q") + list_);
        }
    }

    // Select all, paste over it, undo, type: the undone paste is dropped
    // from redo and its memory given back, so pastes go on under a limit
    // that holds only one of them.
    void undonePastesGiveTheirMemoryBack()
    {
        rv::ViewBox &box = *form_->all;
        QGuiApplication::clipboard()->setText(big_.left(20 << 20));
        BoxWatcher watcher;
        const SpareAddressSpace limit(64 * mebibyte + 60 * mebibyte);
        for (int i = 0; i < 6; ++i) {
            QTest::keyClick(&box, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(&box, Qt::Key_V, Qt::ControlModifier);
            QCOMPARE(box.store().size(), 20 << 20);
            QTest::keyClick(&box, Qt::Key_Z, Qt::ControlModifier);
            QTest::keyClick(&box, Qt::Key_X);
        }
        QCOMPARE(watcher.seen.size(), 0);
        QCOMPARE(box.store().size(), list_.size() + 7);
    }
};

QTEST_MAIN(EditMemoryTest)
#include "editmemory_test.moc"
