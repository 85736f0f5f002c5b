#include "form3.h"

#include "basewriter.h"
#include "ratingview/base/reader.h"
#include "ratingview/config.h"
#include "support/boxwatcher.h"
#include "support/pixels.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QEventLoop>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <memory>
#include <string>

namespace {

using rv::fixture::BoxWatcher;
using rv::fixture::SeenBox;
using rv::fixture::writeBase;

constexpr int key = rv::builtInKey; // the key the window reads with

// The pixels of `widget` in a highlight colour, that of an active window or
// of an inactive one: a selection shown.
int highlightedPixels(QWidget *widget)
{
    return rv::fixture::pixelsIn(
        widget, {widget->palette().color(QPalette::Active, QPalette::Highlight),
                 widget->palette().color(QPalette::Inactive, QPalette::Highlight)});
}

int highlightedPixels(QAbstractScrollArea *box)
{
    return highlightedPixels(box->viewport());
}

// What the viewing box shows selected, the line its caret is on and the line
// it shows at its top.
QString selectedText(const rv::ViewBox &box)
{
    return box.text(box.selectionStart(), box.selectionStart() + box.selectionLength());
}

int caretLine(const rv::ViewBox &box)
{
    return static_cast<int>(box.store().lineOf(box.caretPosition()));
}

int topLine(const rv::Form3 &form)
{
    return static_cast<int>(form.all->store().lineOf(form.all->firstVisiblePosition()));
}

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

class Form3Test : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> driveC_;
    std::unique_ptr<rv::fixture::ScopedDriveC> driveCSetting_;
    std::unique_ptr<rv::Form3> form_;

    void writeList(std::u16string_view first, std::u16string_view second = {})
    {
        writeBase(driveC_->path().toStdString(), first, second, key);
    }

    void press(QPushButton *button) { QTest::mouseClick(button, Qt::LeftButton); }

    // Presses `button` and says whether it opened no box.
    [[nodiscard]] bool pressQuietly(QPushButton *button)
    {
        BoxWatcher watcher;
        press(button);
        return watcher.seen.isEmpty();
    }

    // Presses `button` and returns the text of the box it opened when that
    // was one error box of the window (its title, the error icon and OK
    // alone); otherwise a line saying what opened instead, which no test
    // expects.
    QString errorBoxAfter(QPushButton *button)
    {
        BoxWatcher watcher;
        press(button);
        if (watcher.seen.size() != 1)
            return QStringLiteral("<%1 boxes>").arg(watcher.seen.size());
        const SeenBox &box = watcher.seen.front();
        if (box.title != QStringLiteral("Rating list") || box.icon != QMessageBox::Critical ||
            box.buttons != 1)
            return QStringLiteral("<not the error box: \"%1\", icon %2, %3 buttons: %4>")
                .arg(box.title)
                .arg(box.icon)
                .arg(box.buttons)
                .arg(box.text);
        return box.text;
    }

    // Writes the list into the base's two files and presses "Open base";
    // says whether it opened no box.
    [[nodiscard]] bool load(std::u16string_view first, std::u16string_view second = {})
    {
        writeList(first, second);
        return pressQuietly(form_->p);
    }

    // Puts `text` into the search box, as a paste does: one change.
    void searchFor(const QString &text) { form_->ts->setText(text); }

    // The window's control at `at` (in window coordinates), or none.
    QWidget *controlAt(QPoint at) const
    {
        QWidget *under = form_->childAt(at);
        while (under && under->parentWidget() != form_.get())
            under = under->parentWidget();
        return under;
    }

    // Loads the list, puts `text` into the search box and presses "Searsh"
    // once; says whether no box opened on the way.
    [[nodiscard]] bool loadAndFind(std::u16string_view list, const QString &text)
    {
        if (!load(list))
            return false;
        searchFor(text);
        return pressQuietly(form_->p2);
    }

private slots:
    void initTestCase() { rv::setUpApplication(); }

    void init()
    {
        driveC_ = std::make_unique<QTemporaryDir>();
        QVERIFY(driveC_->isValid());
        driveCSetting_ = std::make_unique<rv::fixture::ScopedDriveC>();
        driveCSetting_->set(driveC_->path().toLocal8Bit().constData());
        form_ = std::make_unique<rv::Form3>();
        form_->show();
        QApplication::setActiveWindow(form_.get());
        QVERIFY(QTest::qWaitForWindowActive(form_.get()));
    }

    void cleanup()
    {
        form_.reset();
        driveCSetting_.reset();
        driveC_.reset();
    }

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
        const QList<QWidget *> order = {form.ts, form.p, form.Command1, form.p2, form.all};
        for (QWidget *next : order) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), next);
        }
        QVERIFY(form.allText().isEmpty()); // Tab moved on, it inserted nothing
    }

    void enterAndEscPressNoButton()
    {
        rv::Form3 &form = *form_;
        writeList(u"list");
        BoxWatcher watcher;
        form.ts->setFocus();
        QTest::keyClick(form.ts, Qt::Key_Return);
        QTest::keyClick(form.ts, Qt::Key_Escape);
        QVERIFY(form.isVisible());
        QVERIFY(form.allText().isEmpty()); // "Open base" was not pressed
        QVERIFY(watcher.seen.isEmpty());   // nor "Searsh"
        form.all->setFocus();
        QTest::keyClick(form.all, Qt::Key_Return);
        QCOMPARE(form.allText(), QStringLiteral("\n"));
    }

    void geometry_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("twips");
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
        if (caption.isEmpty())
            return;
        const QFontMetrics metrics(control->font());
        QVERIFY2(metrics.horizontalAdvance(caption) <= control->width(), qPrintable(caption));
        QVERIFY2(metrics.height() <= control->height(), qPrintable(caption));
    }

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

    void typingIntoAllTogglesOpenBase()
    {
        rv::Form3 &form = *form_;
        QTest::keyClick(form.all, Qt::Key_X);
        QVERIFY(!form.p->isEnabled());
        QTest::keyClick(form.all, Qt::Key_Backspace);
        QVERIFY(form.p->isEnabled());
        QVERIFY(form.allText().isEmpty());
    }

    void loadingTwoEmptyFilesKeepsOpenBase()
    {
        rv::Form3 &form = *form_;
        QVERIFY(load(u"", u""));
        QVERIFY(form.allText().isEmpty());
        QVERIFY(form.p->isEnabled());
    }

    void loadingShowsTheListAndGreysOpenBase()
    {
        rv::Form3 &form = *form_;
        // CR LF is one line break; the no-break space and Cyrillic stay as they are.
        QSignalSpy changes(form.all, &rv::ViewBox::textChanged);
        bool greyedInside = false;
        const QMetaObject::Connection look = QObject::connect(
            form.all, &rv::ViewBox::textChanged, [&] { greyedInside = !form.p->isEnabled(); });
        const auto forget = qScopeGuard([&] { QObject::disconnect(look); });
        QVERIFY(load(u"1 \u0418\u0432\u0430\u043D\u043E\u0432\u00A0A\r\n", u"2 Bo\r\n3 C"));
        QCOMPARE(form.allText(), QStringLiteral(u"1 \u0418\u0432\u0430\u043D\u043E\u0432\u00A0A\n"
                                                u"2 Bo\n3 C"));
        QCOMPARE(changes.count(), 1); // one assignment
        QVERIFY(greyedInside);        // the Change ran inside it
        QVERIFY(!form.p->isEnabled());
        QCOMPARE(form.position(), 1);
        QCOMPARE(QApplication::overrideCursor(), nullptr);

        // Emptied by hand, "Open base" reads the same list again, not twice.
        form.all->selectAll();
        QTest::keyClick(form.all, Qt::Key_Delete);
        QVERIFY(form.p->isEnabled());
        QVERIFY(pressQuietly(form.p));
        QCOMPARE(form.all->store().lineCount(), 3);
    }

    void loadingTheSample()
    {
        driveCSetting_->set(RATINGVIEW_SAMPLE_DRIVE_C);
        QVERIFY(pressQuietly(form_->p));
        QVERIFY(!form_->p->isEnabled());
        QCOMPARE(form_->all->store().lineCount(), 201); // 200 players, a final CR LF
        QVERIFY(form_->allText().startsWith(QStringLiteral("1 ")));
    }

    // "Open base" greys itself once the list shows; the focus it had goes on
    // to the search box, not to "Exit", where a second Space would end the
    // program.
    void focusAfterALoadGoesToTheSearchBox()
    {
        rv::Form3 &form = *form_;
        writeList(u"1 Ivanov");
        form.p->setFocus();
        QTest::keyClick(form.p, Qt::Key_Space);
        QVERIFY(!form.p->isEnabled());
        QCOMPARE(QApplication::focusWidget(), form.ts);
    }

    // A list loaded after an earlier one was scrolled and emptied by hand
    // shows from its first line.
    void secondLoadShowsTheFirstLine()
    {
        rv::Form3 &form = *form_;
        QVERIFY(loadAndFind(u"1 Ivanov\r\n2 Petrov\r\n3 Ivanov\r\n4 Sidorov",
                            QStringLiteral("Ivanov")));
        QVERIFY(pressQuietly(form.p2));
        QCOMPARE(topLine(form), 2);
        form.all->setFocus();
        form.all->selectAll();
        QTest::keyClick(form.all, Qt::Key_Delete);
        QVERIFY(form.p->isEnabled());
        QVERIFY(pressQuietly(form.p));
        QCOMPARE(topLine(form), 0);
        QCOMPARE(form.all->firstVisiblePosition(), 0);
    }

    void searchBoxHasNoLengthLimit()
    {
        rv::Form3 &form = *form_;
        const QString longText(100000, QLatin1Char('a'));
        form.ts->setText(longText);
        QCOMPARE(form.ts->text().size(), longText.size());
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

    void baseErrorsAreShownAndChangeNothing_data()
    {
        QTest::addColumn<QString>("first");  // empty: the file is missing
        QTest::addColumn<QString>("second"); // likewise
        QTest::addColumn<QStringList>("expected");
        const QString first = QStringLiteral("C:\\Varnoquist\\loz.lxz");
        const QString second = QStringLiteral("C:\\Varnoquist\\tix.lxz");
        QTest::newRow("no base") << QString() << QString()
                                 << QStringList{
                                        QStringLiteral("Error 2: No such file or directory"), first,
                                        QStringLiteral("loz.lxz"),
                                        QStringLiteral("named by RATINGVIEW_DRIVE_C")};
        QTest::newRow("second missing")
            << QStringLiteral("70\r\n") << QString()
            << QStringList{QStringLiteral("Error 2: "), second, QStringLiteral("tix.lxz")};
        QTest::newRow("damaged field")
            << QStringLiteral("70\r\n7x\r\n") << QStringLiteral("70\r\n")
            << QStringList{QStringLiteral("Error 22: Invalid argument"), first,
                           QStringLiteral("Line 2, column 1, found \"7x\"")};
        QTest::newRow("code beyond 255")
            << QStringLiteral("70\r\n") << QStringLiteral("70,1000")
            << QStringList{QStringLiteral("Error 22: "), second,
                           QStringLiteral("Line 1, column 4, found \"1000\"")};
    }

    void baseErrorsAreShownAndChangeNothing()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QStringList, expected);
        const auto put = [this](const QString &contents, std::string_view windowsPath) {
            if (!contents.isNull())
                rv::fixture::writeFile(
                    rv::fixture::onDriveC(driveC_->path().toStdString(), windowsPath),
                    contents.toStdString());
        };
        put(first, rv::firstBaseFile);
        put(second, rv::secondBaseFile);
        rv::Form3 &form = *form_;
        const QString text = errorBoxAfter(form.p);
        for (const QString &part : expected)
            QVERIFY2(text.contains(part), qPrintable(text));
        QVERIFY2(text.contains(driveC_->path()), qPrintable(text)); // the host path
        // Nothing changed and the window goes on.
        QVERIFY(form.allText().isEmpty());
        QVERIFY(form.p->isEnabled());
        QCOMPARE(QApplication::overrideCursor(), nullptr);
        QVERIFY(load(u"ok"));
        QCOMPARE(form.allText(), QStringLiteral("ok"));
    }

    // The window sets its box to show one line; how a box so set shows its
    // lines, and that it hides its selection without the focus, is the box's
    // own test.
    void boxIsSetToOneLine()
    {
        QCOMPARE(form_->all->viewport()->height(), form_->all->lineHeight());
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
        form.ts->setSelection(anchor, caret - anchor);
        const QString selected = form.ts->selectedText();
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
        QVERIFY(QApplication::focusWidget() != form.ts || !form.isActiveWindow());
        QCOMPARE(highlightedPixels(form.ts), 0);

        if (away == QStringLiteral("tab")) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        } else if (away == QStringLiteral("window")) {
            QApplication::setActiveWindow(form_.get());
            QVERIFY(QTest::qWaitForWindowActive(form_.get()));
        } else {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        QVERIFY(form.ts->hasFocus());
        QCOMPARE(form.ts->selectedText(), selected);
        QCOMPARE(form.ts->selectionStart(), anchor == caret ? -1 : std::min(anchor, caret));
        QCOMPARE(form.ts->cursorPosition(), caret);
        QCOMPARE(highlightedPixels(form.ts) > 0, anchor != caret);
    }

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

    // Last: once the application was told to exit, no later event loop runs,
    // modal boxes included.
    void exitEndsTheEventLoop()
    {
        BoxWatcher watcher;
        QEventLoop loop;
        QTimer::singleShot(0, form_->Command1, [this] { press(form_->Command1); });
        QTimer::singleShot(5000, &loop, [&loop] { loop.exit(99); });
        QCOMPARE(loop.exec(), 0);
        QVERIFY(watcher.seen.isEmpty());
    }
};

QTEST_MAIN(Form3Test)
#include "form3_test.moc"
