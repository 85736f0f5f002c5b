// The band along the window's edges, which its frame takes: the resize
// cursors it shows and the presses it keeps from the controls under it.

#include "form3.h"

#include "support/form3window.h"

#include <QApplication>
#include <QTest>
#include <QWindow>

namespace {

// The pointer's events that reach a control or a widget inside it, in order.
class PointerSpy : public QObject
{
public:
    explicit PointerSpy(QWidget &control) : control_(control) { qApp->installEventFilter(this); }

    QList<QEvent::Type> seen;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *widget = qobject_cast<QWidget *>(watched);
        if (!widget || (widget != &control_ && !control_.isAncestorOf(widget)))
            return false;
        switch (event->type()) {
        case QEvent::Enter:
        case QEvent::HoverEnter:
        case QEvent::HoverMove:
        case QEvent::MouseMove:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseButtonRelease:
            seen.append(event->type());
            break;
        default:
            break;
        }
        return false;
    }

private:
    QWidget &control_;
};

} // namespace

class Form3FrameTest : public QObject, private rv::fixture::Form3Window
{
    Q_OBJECT

private slots:
    void initTestCase() { rv::setUpApplication(); }
    void init() { openWindow(); }
    void cleanup() { closeWindow(); }

    // The band along the window's edges shows the resize cursor of its edge
    // or corner, over the controls that reach an edge too, which then do not
    // see the pointer; the rest of the window and its controls do not.
    void frameBandShowsResizeCursors_data()
    {
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<QString>("control"); // under the point, none for the window's own
        QTest::addColumn<int>("shape");
        const int right = 616;
        const int bottom = 136;
        const int below = 130; // under the buttons, clear of the corners
        const int box = 50;    // the height of `all`
        const int buttons = 104;
        const QString window;
        const auto row = [](const char *name, QPoint at, const QString &control, int shape) {
            QTest::newRow(name) << at << control << shape;
        };
        row("top left", QPoint(2, 2), window, Qt::SizeFDiagCursor);
        row("top", QPoint(300, 0), window, Qt::SizeVerCursor);
        row("top right", QPoint(right - 3, 3), window, Qt::SizeBDiagCursor);
        row("right", QPoint(right - 2, below), window, Qt::SizeHorCursor);
        row("bottom right", QPoint(right, bottom), window, Qt::SizeFDiagCursor);
        row("bottom", QPoint(300, bottom - 3), window, Qt::SizeVerCursor);
        row("bottom left", QPoint(1, bottom - 1), window, Qt::SizeBDiagCursor);
        row("left", QPoint(3, below), window, Qt::SizeHorCursor);
        row("4 px in from the top", QPoint(300, 4), window, Qt::ArrowCursor);
        row("4 px in from the left", QPoint(4, below), window, Qt::ArrowCursor);
        row("the box's left edge", QPoint(0, box), QStringLiteral("all"), Qt::SizeHorCursor);
        row("3 px into the box from the left", QPoint(3, box), QStringLiteral("all"),
            Qt::SizeHorCursor);
        row("5 px into the box from the left", QPoint(5, box), QStringLiteral("all"),
            Qt::IBeamCursor);
        row("the box's right edge", QPoint(right, box), QStringLiteral("all"), Qt::SizeHorCursor);
        row("3 px into the box from the right", QPoint(right - 3, box), QStringLiteral("all"),
            Qt::SizeHorCursor);
        row("5 px into the box from the right", QPoint(right - 5, box), QStringLiteral("all"),
            Qt::IBeamCursor);
        row("Open base's left edge", QPoint(1, buttons), QStringLiteral("p"), Qt::SizeHorCursor);
        row("5 px into Open base", QPoint(5, buttons), QStringLiteral("p"), Qt::ArrowCursor);
        row("Exit's right edge", QPoint(right - 1, buttons), QStringLiteral("Command1"),
            Qt::SizeHorCursor);
        row("5 px into Exit", QPoint(right - 5, buttons), QStringLiteral("Command1"),
            Qt::ArrowCursor);
    }

    void frameBandShowsResizeCursors()
    {
        QFETCH(QPoint, at);
        QFETCH(QString, control);
        QFETCH(int, shape);
        rv::Form3 &form = *form_;
        QWidget *under = controlAt(at);
        QCOMPARE(under ? under->objectName() : QString(), control);
        QTest::mouseMove(&form, QPoint(300, 8));
        QTest::mouseMove(&form, at);
        // What the window shows, whichever widget it takes it from.
        QCOMPARE(int(form.windowHandle()->cursor().shape()), shape);
        const bool band = shape != Qt::ArrowCursor && shape != Qt::IBeamCursor;
        if (under)
            QCOMPARE(under->underMouse(), !band);
        // Straight on into a control, which shows its own.
        QTest::mouseMove(form.p, QPoint(5, form.p->height() - 2));
        QCOMPARE(int(form.windowHandle()->cursor().shape()), int(Qt::ArrowCursor));
        QCOMPARE(int(form.p->cursor().shape()), int(Qt::ArrowCursor));
        QCOMPARE(int(form.all->viewport()->cursor().shape()), int(Qt::IBeamCursor));
        // Off the controls, where the next window shows.
        QTest::mouseMove(&form, QPoint(300, 8));
    }

    // A press in the band over a control is the frame's: the control gets
    // neither it nor the pointer, nor the focus; 5 px in, it gets all three.
    void frameBandKeepsPressesFromTheControls_data()
    {
        QTest::addColumn<QPoint>("band");
        QTest::addColumn<QPoint>("inside");
        QTest::newRow("the box's left edge") << QPoint(2, 50) << QPoint(5, 50);
        QTest::newRow("the box's right edge") << QPoint(614, 50) << QPoint(611, 50);
        QTest::newRow("Open base's left edge") << QPoint(1, 104) << QPoint(5, 104);
        QTest::newRow("Exit's right edge") << QPoint(616, 104) << QPoint(611, 104);
    }

    void frameBandKeepsPressesFromTheControls()
    {
        QFETCH(QPoint, band);
        QFETCH(QPoint, inside);
        rv::Form3 &form = *form_;
        QWidget *control = controlAt(inside);
        QVERIFY(control);
        QCOMPARE(controlAt(band), control);
        form.ts->setFocus();
        // As the window system gives them, to the window.
        QWindow *window = form.windowHandle();
        QTest::mouseMove(window, QPoint(300, 8));
        PointerSpy spy(*control);
        QTest::mouseMove(window, band);
        QTest::mousePress(window, Qt::LeftButton, {}, band);
        QTest::mouseRelease(window, Qt::LeftButton, {}, band);
        QCOMPARE(spy.seen, QList<QEvent::Type>());
        QCOMPARE(QApplication::focusWidget(), form.ts);
        QTest::mouseMove(window, inside);
        QTest::mousePress(window, Qt::LeftButton, {}, inside);
        QVERIFY(spy.seen.contains(QEvent::Enter));
        QVERIFY(spy.seen.contains(QEvent::MouseButtonPress));
        QCOMPARE(QApplication::focusWidget(), control);
        // Let go away from the control, so that "Exit" is not clicked.
        QTest::mouseMove(window, QPoint(300, 8));
        QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(300, 8));
    }
};

QTEST_MAIN(Form3FrameTest)
#include "form3_frame_test.moc"
