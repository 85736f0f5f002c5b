// Start-up work put off until the window has first been drawn, and for the
// longer work, until it is also active: it runs once, from the event loop,
// and not at all where the window goes first.

#include "firstpaint.h"

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QWidget>

#include <memory>

class FirstPaintTest : public QObject
{
    Q_OBJECT

private slots:
    void workRunsOnceAfterTheFirstPaint()
    {
        QWidget window;
        window.resize(200, 100);
        int runs = 0;
        rv::afterFirstPaint(window, [&runs] { ++runs; });
        QCoreApplication::processEvents();
        QCOMPARE(runs, 0); // not shown, not drawn
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_COMPARE(runs, 1);
        window.repaint();
        window.hide();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTest::qWait(50);
        QCOMPARE(runs, 1);
    }

    // Drawn but not active, the window holds the work back until it is
    // activated, as the window manager does soon after the first paint.
    void workWhileActiveWaitsForTheActivation()
    {
        QWidget other;
        other.resize(100, 100);
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));

        QWidget window;
        window.setAttribute(Qt::WA_ShowWithoutActivating);
        window.resize(200, 100);
        int runs = 0;
        bool activeWhenRun = false;
        rv::afterFirstPaintWhileActive(window, [&] {
            ++runs;
            activeWhenRun = window.isActiveWindow();
        });
        bool painted = false;
        rv::afterFirstPaint(window, [&painted] { painted = true; });
        window.show();
        QTRY_VERIFY(painted);
        QTest::qWait(50);
        if (window.isActiveWindow())
            QSKIP("this platform activates every window it shows");
        QCOMPARE(runs, 0);

        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTRY_COMPARE(runs, 1);
        QVERIFY(activeWhenRun);
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTest::qWait(50);
        QCOMPARE(runs, 1);
    }

    // A window active by its first paint runs the work right after it.
    void workWhileActiveRunsAtOnceForAnActiveWindow()
    {
        QWidget window;
        window.resize(200, 100);
        int runs = 0;
        rv::afterFirstPaintWhileActive(window, [&runs] { ++runs; });
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTRY_COMPARE(runs, 1);
    }

    // The work belongs to the window: gone before it was drawn, nothing runs.
    void workGoesWithTheWindow()
    {
        int runs = 0;
        {
            QWidget window;
            rv::afterFirstPaint(window, [&runs] { ++runs; });
            rv::afterFirstPaintWhileActive(window, [&runs] { ++runs; });
        }
        QTest::qWait(50);
        QCOMPARE(runs, 0);
    }
};

QTEST_MAIN(FirstPaintTest)
#include "firstpaint_test.moc"
