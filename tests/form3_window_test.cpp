// The window as it opens: its controls' state and focus order, keys that
// press no button, the controls' places, fonts and captions, the names
// screen readers hear, its icon and box, the same window shown while it is
// built, and Exit ending the program.

#include "form3.h"

#include "support/form3window.h"

#include <QAccessible>
#include <QApplication>
#include <QEventLoop>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using rv::fixture::BoxWatcher;

// Opens a fresh window for each test and checks it through the controls it exposes. Qt Test calls
// the private slots in the order they are declared, with init and cleanup around every test
// function and every data row, so changes one test makes to the window do not reach the next. A
// slot whose name ends in _data fills the table that the slot of the same name without the suffix
// reads, one row per run. The test that tells the application to exit has to stay the last slot,
// since the others need working event loops.
class Form3WindowTest : public QObject, private rv::fixture::Form3Window
{
    Q_OBJECT

private slots:
    // Runs once, before the first init, so the application is set up by the time the first window
    // is made.
    void initTestCase() { rv::setUpApplication(); }
    void init() { openWindow(); }
    // Qt Test calls this also after a failed check, which returns early from the test function.
    void cleanup() { closeWindow(); }

    void freshStart()
    {
        rv::Form3 &form = *form_;
        QVERIFY(form.p->isEnabled());
        QVERIFY(!form.p2->isEnabled());
        QVERIFY(form.Command1->isEnabled());
        QVERIFY(form.all->hasFocus());
        QCOMPARE(form.position(), 1);
        QVERIFY(form.allText().isEmpty());
        QVERIFY(form.ts->text().isEmpty());
        QCOMPARE(QApplication::applicationDisplayName(), QStringLiteral("Rating list"));
        QVERIFY(!(form.windowFlags() & Qt::WindowTitleHint));
        QVERIFY(!(form.windowFlags() & Qt::WindowCloseButtonHint));
        QVERIFY(!form.p->isDefault() && !form.p2->isDefault() && !form.Command1->isDefault());
    }

    void focusOrder()
    {
        rv::Form3 &form = *form_;
        form.ts->setText(QStringLiteral("x")); // "Searsh" takes the focus only when enabled
        // The focus starts in the box, so the list begins with the control after it and ends with
        // the box itself: five Tabs make one full round.
        const QList<QWidget *> order = {form.ts, form.p, form.Command1, form.p2, form.all};
        for (QWidget *next : order) {
            // The key goes to whichever widget has the focus now, as each Tab moves it; sending
            // them all to one widget would not follow the chain.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), next);
        }
        QVERIFY(form.allText().isEmpty()); // Tab moved on, it inserted nothing
    }

    void enterAndEscPressNoButton()
    {
        rv::Form3 &form = *form_;
        // Gives "Open base" a list to load, so that an unwanted press would show up as text in the
        // box.
        writeList(u"list");
        BoxWatcher watcher;
        form.ts->setFocus();
        QTest::keyClick(form.ts, Qt::Key_Return);
        QTest::keyClick(form.ts, Qt::Key_Escape);
        QVERIFY(form.isVisible());
        QVERIFY(form.allText().isEmpty()); // "Open base" was not pressed
        QVERIFY(watcher.seen.isEmpty());   // nor "Searsh"
        form.all->setFocus();
        // The same key does work in the box: it adds a line break there, and still presses no
        // button.
        QTest::keyClick(form.all, Qt::Key_Return);
        QCOMPARE(form.allText(), QStringLiteral("\n"));
    }

    void geometry_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("twips");
        // The name serves twice, as the row's tag in the test output and as the object name by
        // which the control is looked up.
        const auto row = [](const char *name, int left, int top, int width, int height) {
            QTest::newRow(name) << QString::fromLatin1(name) << QRect(left, top, width, height);
        };
        row("Label1", 120, 240, 615, 255);
        row("Label5", 1440, 240, 255, 375);
        row("Label2", 2400, 240, 615, 255);
        row("Label3", 3840, 240, 615, 255);
        row("Label4", 5160, 240, 255, 375);
        row("Label6", 6600, 240, 375, 375);
        row("Label7", 7320, 240, 615, 255);
        row("Label8", 8400, 240, 615, 255);
        // The box spans the whole window: 9255 twips are 617 pixels, the window's width.
        row("all", 0, 600, 9255, 615);
        row("p", 0, 1320, 1215, 495);
        row("ts", 1320, 1320, 4095, 495);
        row("p2", 5640, 1320, 1335, 495);
        row("Command1", 7920, 1320, 1335, 495);
    }

    void geometry()
    {
        QFETCH(QString, name);
        QFETCH(QRect, twips);
        auto *control = form_->findChild<QWidget *>(name);
        QVERIFY(control);
        // 15 twips make one pixel, as at 96 dots per inch (1440 / 96). Every number in the table
        // divides evenly, so nothing is rounded: "ts" at 1320, 1320 sized 4095 by 495 becomes 88,
        // 88 sized 273 by 33.
        const QRect pixels(twips.x() / 15, twips.y() / 15, twips.width() / 15, twips.height() / 15);
        QCOMPARE(control->geometry(), pixels);
        QCOMPARE(form_->size(), QSize(617, 137));
        // Resizing the window moves nothing.
        form_->resize(800, 300);
        QCOMPARE(control->geometry(), pixels);
    }

    void captionsShowWhole_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("family");
        QTest::addColumn<qreal>("points");
        for (const char *name : {"Label1", "Label5", "Label2", "Label3", "Label4", "Label6",
                                 "Label7", "Label8", "p", "ts"})
            QTest::newRow(name) << QString::fromLatin1(name) << QStringLiteral("MS Sans Serif")
                                << 8.25;
        QTest::newRow("p2") << QStringLiteral("p2") << QStringLiteral("Times New Roman") << 9.75;
        QTest::newRow("Command1") << QStringLiteral("Command1") << QStringLiteral("Times New Roman")
                                  << 9.75;
        QTest::newRow("all") << QStringLiteral("all") << QStringLiteral("Times New Roman") << 20.25;
    }

    void captionsShowWhole()
    {
        QFETCH(QString, name);
        QFETCH(QString, family);
        QFETCH(qreal, points);
        auto *control = form_->findChild<QWidget *>(name);
        QVERIFY(control);
        // This is the family that was asked for, whether or not it is installed; the font really
        // drawn is looked at further down, through QFontInfo.
        QCOMPARE(control->font().family(), family);
        QCOMPARE(control->font().pointSizeF(), points);
        QCOMPARE(control->font().weight(), QFont::Normal);
        // Where the Windows font is missing, its metric-alike stands in.
        if (!QFontDatabase::families().contains(family)) {
            const QString standIn = family == QStringLiteral("MS Sans Serif")
                                        ? QStringLiteral("Liberation Sans")
                                        : QStringLiteral("Liberation Serif");
            QCOMPARE(QFontInfo(control->font()).family(), standIn);
        }
        QString caption;
        if (auto *label = qobject_cast<QLabel *>(control))
            caption = label->text();
        else if (auto *button = qobject_cast<QPushButton *>(control))
            caption = button->text();
        // The box and the search field are neither label nor button, so for them the test ends
        // here, after the font checks.
        if (caption.isEmpty())
            return;
        const QFontMetrics metrics(control->font());
        QVERIFY2(metrics.horizontalAdvance(caption) <= control->width(), qPrintable(caption));
        QVERIFY2(metrics.height() <= control->height(), qPrintable(caption));
    }

    void screenReadersHearNames()
    {
        rv::Form3 &form = *form_;
        QCOMPARE(form.accessibleName(), QStringLiteral("Rating list"));
        QCOMPARE(form.all->accessibleName(), QStringLiteral("Player list"));
        QCOMPARE(form.ts->accessibleName(), QStringLiteral("Search text"));
    }

    // Set once the window has been drawn, so that the start does not wait for it.
    void windowHasItsIcon() { QTRY_VERIFY(!form_->windowIcon().isNull()); }

    // The program shows its window before making the controls: the window
    // the user gets is the same, to the pixel, the focus and what a screen
    // reader finds in it.
    void shownWhileBuiltIsTheSameWindow()
    {
        rv::Form3 early(nullptr, rv::Form3::Showing::whileBuilt);
        // Visible straight from the constructor: nothing here calls show().
        QVERIFY(early.isVisible());
        // Each window is made active before its picture is taken, because the focus and the caret
        // are drawn differently in an inactive window.
        QApplication::setActiveWindow(&early);
        QVERIFY(QTest::qWaitForWindowActive(&early));
        const QImage earlyPixels = early.grab().toImage();
        QApplication::setActiveWindow(form_.get());
        QVERIFY(QTest::qWaitForWindowActive(form_.get()));
        QCOMPARE(earlyPixels, form_->grab().toImage());

        // findChildren goes down through all levels and lists children in the order they are held,
        // so the two lists are compared index by index. Controls made in another order fail here,
        // even when they look the same.
        const QList<QWidget *> shown = form_->findChildren<QWidget *>();
        const QList<QWidget *> built = early.findChildren<QWidget *>();
        // Equal sizes must be established first, as the loop indexes both lists by the length of
        // one.
        QCOMPARE(built.size(), shown.size());
        for (qsizetype i = 0; i < shown.size(); ++i) {
            const QString name = QString::fromLatin1(shown[i]->metaObject()->className()) +
                                 QLatin1Char(' ') + shown[i]->objectName();
            QCOMPARE(QString::fromLatin1(built[i]->metaObject()->className()) + QLatin1Char(' ') +
                         built[i]->objectName(),
                     name);
            QVERIFY2(built[i]->isVisible() == shown[i]->isVisible(), qPrintable(name));
            QVERIFY2(built[i]->isEnabled() == shown[i]->isEnabled(), qPrintable(name));
            QVERIFY2(built[i]->geometry() == shown[i]->geometry(), qPrintable(name));
            QVERIFY2(built[i]->font() == shown[i]->font(), qPrintable(name));
        }
        QCOMPARE(form_->focusWidget(), form_->all);
        // The other window was active until now, so this one is activated again before its focus
        // is asked for.
        QApplication::setActiveWindow(&early);
        QVERIFY(QTest::qWaitForWindowActive(&early));
        QCOMPARE(early.focusWidget(), early.all);

        QAccessibleInterface *shownReader = QAccessible::queryAccessibleInterface(form_.get());
        QAccessibleInterface *builtReader = QAccessible::queryAccessibleInterface(&early);
        QVERIFY(shownReader && builtReader);
        QCOMPARE(builtReader->text(QAccessible::Name), shownReader->text(QAccessible::Name));
        QCOMPARE(builtReader->childCount(), shownReader->childCount());
        for (int i = 0; i < shownReader->childCount(); ++i) {
            // Only the window's direct children are compared, by role, name and whether they are
            // invisible.
            QCOMPARE(builtReader->child(i)->role(), shownReader->child(i)->role());
            QCOMPARE(builtReader->child(i)->text(QAccessible::Name),
                     shownReader->child(i)->text(QAccessible::Name));
            QCOMPARE(builtReader->child(i)->state().invisible,
                     shownReader->child(i)->state().invisible);
        }
    }

    // The window sets its box to show one line; how a box so set shows its
    // lines, and that it hides its selection without the focus, is the box's
    // own test.
    void boxIsSetToOneLine()
    {
        QCOMPARE(form_->all->viewport()->height(), form_->all->lineHeight());
    }

    // Last: once the application was told to exit, no later event loop runs,
    // modal boxes included.
    void exitEndsTheEventLoop()
    {
        BoxWatcher watcher;
        QEventLoop loop;
        // The press waits for the loop to start: an exit requested before exec() would find no
        // loop to end.
        QTimer::singleShot(0, form_->Command1, [this] { press(form_->Command1); });
        // Keeps a failed exit from hanging the test: after five seconds the loop returns 99
        // instead of the 0 expected below. The loop is also the timer's context, so once it is
        // gone the timer does not fire.
        QTimer::singleShot(5000, &loop, [&loop] { loop.exit(99); });
        QCOMPARE(loop.exec(), 0);
        QVERIFY(watcher.seen.isEmpty());
    }
};

// Makes the application object and runs the slots. The .moc include that follows is needed because
// the Q_OBJECT class is defined in a source file, not a header.
QTEST_MAIN(Form3WindowTest)
#include "form3_window_test.moc"
