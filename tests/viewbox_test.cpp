// The viewing box against QPlainTextEdit, its reference: the same steps go to
// both, set up as the window set up its box, and after every step the text,
// the caret, the anchor, the first line in view and the change signals must
// agree. What assistive tools and input methods ask is compared the same way.

#include "form3.h"
#include "viewbox.h"
#include "viewboxwindows.h"

#include "ratingview/facts.h"
#include "support/pixels.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QImage>
#include <QInputMethodEvent>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyleHints>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>

#include <functional>
#include <limits>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace {

using Position = rv::ViewBox::Position;
using rv::fixture::pixelsIn;

// The box's size in the window.
constexpr int boxWidth = rv::facts::pixels(rv::facts::all).width;
// Both boxes are given this one width and height, so that their text wraps at the same places and
// a point means the same place in each.
constexpr int boxHeight = rv::facts::pixels(rv::facts::all).height;

// A list with Cyrillic, lines that wrap at the box's width (at spaces, at
// hyphens and anywhere), a no-break space and every kind of line break.
const char16_t *const cyrillic = u"1 \u0418\u0432\u0430\u043D\u043E\u0432 \u0418\u0432\u0430\u043D "
                                 u"\u0418\u0432\u0430\u043D\u043E\u0432\u0438\u0447 2500 RUS";
// As a text box holds it: each CR LF or lone CR one line break.
int heldLength(QString text)
{
    // Only the pairs need replacing, since a lone CR already counts as one unit. "a\r\nb\rc" has 6
    // units and gives 5. The text comes in by value because replace() edits it in place.
    return static_cast<int>(text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).size());
}

QString sampleText()
{
    // Offsets in the tests count units of the held text, where the first line takes 0 to 27 and
    // its break is 28. The Cyrillic line then starts at 29 and the long Petrov-Vodkin line at 61.
    // Changing a word here moves every fixed offset that the selections and queries below rely on.
    return QStringLiteral("1 Ivanov, Ivan 2500 RUS a 12\r\n") +
           QString::fromStdU16String(cyrillic) + QStringLiteral("\n3 Petrov-Vodkin (Pyotr) 2400 ") +
           QStringLiteral("and a long line that goes on and on, far past the width of the box, "
                          "so that it wraps onto a second visual line and a third one too, "
                          "with words of every length: a bb ccc dddd eeeee.\r"
                          "4 Sidorov\u00A0S. 2300 \r\n\r\n") +
           QStringLiteral(
               "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
               "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx no spaces until here\n"
               "6 last line");
}

// A line of `count` words "w0000abcd w0001abcd ...", ten units each with
// its space.
QString numberedWords(int count)
{
    // Word i starts at exactly i * 10 while its number fits four digits, so tests can reckon a
    // word's place without searching: word 409 covers 4090 to 4098 and its space is at 4099.
    QString line;
    line.reserve(count * 10);
    for (int i = 0; i < count; ++i)
        line += QStringLiteral("w%1abcd ").arg(i, 4, 10, QLatin1Char('0'));
    return line;
}

// A line of words of every length up to thirteen units, Latin and Cyrillic,
// with hyphens, brackets and numbers, `units` long.
QString mixedWords(int units)
{
    const QString cyr = QString::fromStdU16String(cyrillic);
    // The seed is fixed and the numbers are used by plain remainder, not through a library
    // distribution, so each run gets the same line.
    std::mt19937 random(7);
    QString line;
    // The length is checked between words only, so the line ends with a whole word and its space
    // and can run a little past `units`.
    while (line.size() < units) {
        const int length = 1 + static_cast<int>(random() % 13);
        switch (random() % 6) {
        case 0:
            // The slice starts at 0 to 19 in a text of 31 units, and mid() gives what is left when
            // fewer than `length` units remain. A slice may hold spaces, and so bring several
            // short words.
            line += cyr.mid(static_cast<int>(random() % 20), length);
            break;
        case 1:
            line += QStringLiteral("(%1)").arg(QString(length, QLatin1Char('b')));
            break;
        case 2:
            line += QStringLiteral("Petrov-Vodkin");
            break;
        case 3:
            line += QString::number(random() % 100000);
            break;
        default:
            // Two of the six draws, 4 and 5, end here, so a run of one repeated Latin letter is
            // the most frequent kind of word.
            line += QString(length, QLatin1Char('a' + static_cast<char>(random() % 26)));
        }
        line += QLatin1Char(' ');
    }
    return line;
}

// The text as a plain text document holds it, one '\n' between blocks.
QString documentText(const QPlainTextEdit &edit)
{
    // The blocks are read one by one because QPlainTextEdit's toPlainText() turns no-break spaces
    // into spaces and line separators into '\n'. Read that way, the sample's no-break space would
    // differ from the box's text though both hold the same.
    QStringList blocks;
    for (QTextBlock block = edit.document()->begin(); block.isValid(); block = block.next())
        blocks << block.text();
    return blocks.join(QLatin1Char('\n'));
}

// One side of the comparison: the widget and how the window assigns its text
// and sets its selection.
struct Side
{
    // The common base of both boxes. Keys and input method events go to the widget itself, while
    // mouse, wheel and drop events go to its viewport(), where their points are measured.
    QAbstractScrollArea *widget = nullptr;
    std::function<void(const QString &)> assign;
    // Takes a start and a length, not two ends. The anchor goes to the start and the caret to
    // start + length.
    std::function<void(int, int)> select;
    std::function<int()> caret;
    std::function<int()> anchor;
    // The position where the top visual line starts, which for a wrapped line can lie in the
    // middle of a line of the text.
    std::function<int()> firstVisible;
    std::function<QString()> text;
    // Held by pointer because a QSignalSpy can be neither copied nor moved, while makeBoxes()
    // assigns a whole new Side to each member.
    std::unique_ptr<QSignalSpy> changes; // of its text
};

// One action that can be replayed on either box. Whatever it needs is fixed when it is made, so
// that both boxes get the same input; a random choice made inside `run` would come out differently
// for each side.
struct Step
{
    // Goes into the log that a failed comparison prints, so it should be enough to repeat the step
    // by hand.
    QString name;
    std::function<void(Side &)> run;
};

// The key code and the text are given apart, so that a letter with no Qt key code of its own can
// still be typed. The events live on the stack, which is enough because sendEvent() returns only
// after they have been handled.
void sendKey(QWidget *widget, int key, Qt::KeyboardModifiers modifiers, const QString &text)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(widget, &release);
}

Step key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // Gives the log the usual spelling of the shortcut, such as "Ctrl+Z".
    const QString name = QKeySequence(QKeyCombination(modifiers, Qt::Key(key))).toString();
    // The key goes through QTest::keyClick(), which supplies the text for the key itself. Text
    // outside ASCII is typed with type() instead.
    return {name, [=](Side &side) { QTest::keyClick(side.widget, Qt::Key(key), modifiers); }};
}

Step type(const QString &text)
{
    return {QStringLiteral("type ") + text, [=](Side &side) {
                // The whole text is typed into one box before the other gets any of it, and the
                // comparison comes once, after the last unit. Where every unit should be compared,
                // make a step of each, as randomSteps() does.
                for (const QChar unit : text) {
                    // Qt's codes for Latin letters are those of the capitals: 'v' becomes 'V',
                    // which is Qt::Key_V. A Cyrillic letter is 128 or more and goes out as
                    // Key_unknown, with the letter carried by the event's text alone.
                    const int code = unit.toUpper().unicode();
                    sendKey(side.widget,
                            unit == QLatin1Char(' ') ? Qt::Key_Space
                                                     : (code < 128 ? code : Qt::Key_unknown),
                            Qt::NoModifier, QString(unit));
                }
            }};
}

// Mouse input as a desktop delivers it: a double click is a press, a
// release, a double-click press and a release.
void sendMouse(QWidget *viewport, QEvent::Type type, QPoint at, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier,
               Qt::MouseButton button = Qt::LeftButton)
{
    // `button` is the one that caused the event and `buttons` those held after it. A move is
    // caused by no button, so NoButton is put there whatever the caller passed, and a drag is
    // known by `buttons` only.
    QMouseEvent event(type, QPointF(at), viewport->mapToGlobal(QPointF(at)),
                      type == QEvent::MouseMove ? Qt::NoButton : button, buttons, modifiers);
    QApplication::sendEvent(viewport, &event);
}

void pressAndRelease(QWidget *viewport, QPoint at, Qt::KeyboardModifiers modifiers,
                     QEvent::Type press = QEvent::MouseButtonPress,
                     Qt::MouseButton button = Qt::LeftButton)
{
    // After a press the button is among those held, and after its release none is, which is why
    // the two calls differ in their `buttons`.
    sendMouse(viewport, press, at, button, modifiers, button);
    sendMouse(viewport, QEvent::MouseButtonRelease, at, Qt::NoButton, modifiers, button);
}

Step click(QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // Only Shift is named in the log, as it is the one modifier that the steps here use with a
    // click.
    const QString shift = modifiers & Qt::ShiftModifier ? QStringLiteral("Shift+") : QString();
    // The point is in viewport coordinates. It hits the same character in both boxes only because
    // makeBoxes() has checked that their viewports have equal geometry.
    return {shift + QStringLiteral("click %1,%2").arg(at.x()).arg(at.y()),
            [=](Side &side) { pressAndRelease(side.widget->viewport(), at, modifiers); }};
}

Step doubleClick(QPoint at)
{
    return {QStringLiteral("double-click %1,%2").arg(at.x()).arg(at.y()), [=](Side &side) {
                // The first press sets the caret as a plain click does, and only the second press
                // has the double-click type. Sending the second alone would skip a state that a
                // real mouse always goes through.
                pressAndRelease(side.widget->viewport(), at, Qt::NoModifier);
                pressAndRelease(side.widget->viewport(), at, Qt::NoModifier,
                                QEvent::MouseButtonDblClick);
            }};
}

Step tripleClick(QPoint at)
{
    return {QStringLiteral("triple-click %1,%2").arg(at.x()).arg(at.y()), [=](Side &side) {
                pressAndRelease(side.widget->viewport(), at, Qt::NoModifier);
                pressAndRelease(side.widget->viewport(), at, Qt::NoModifier,
                                QEvent::MouseButtonDblClick);
                // The third press is an ordinary one. It counts as a triple click only when it
                // follows the double click within the application's double-click interval, so
                // nothing that waits may be put between these calls.
                pressAndRelease(side.widget->viewport(), at, Qt::NoModifier);
            }};
}

Step drag(QPoint from, QPoint to, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    return {
        QStringLiteral("drag %1,%2 to %3,%4").arg(from.x()).arg(from.y()).arg(to.x()).arg(to.y()),
        [=](Side &side) {
            // The drag passes a point halfway, so the selection is extended twice before the
            // release: from 20,10 to 200,12 it goes by way of 110,11. The release comes at the end
            // point with no button held.
            QWidget *viewport = side.widget->viewport();
            sendMouse(viewport, QEvent::MouseButtonPress, from, Qt::LeftButton, modifiers);
            sendMouse(viewport, QEvent::MouseMove, (from + to) / 2, Qt::LeftButton, modifiers);
            sendMouse(viewport, QEvent::MouseMove, to, Qt::LeftButton, modifiers);
            sendMouse(viewport, QEvent::MouseButtonRelease, to, Qt::NoButton, modifiers);
        }};
}

Step wheel(int notches)
{
    return {QStringLiteral("wheel %1").arg(notches), [=](Side &side) {
                QWidget *viewport = side.widget->viewport();
                const QPointF at(100, 10);
                // A notch is 120 units of angle in Qt, and the pixel delta is left empty so that
                // the angle alone counts. Positive notches go towards the start of the text, so
                // wheel(-1) shows the next line.
                QWheelEvent event(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches),
                                  Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
                QApplication::sendEvent(viewport, &event);
            }};
}

Step assign(const QString &text)
{
    // Names the size only, since an assigned text can be tens of thousands of units long and the
    // log would be unreadable. The size is of the text as passed, before CR LF pairs are made one
    // break.
    return {QStringLiteral("assign %1 units").arg(text.size()),
            [=](Side &side) { side.assign(text); }};
}

Step select(int start, int length)
{
    // A length of 0 places the caret and leaves nothing selected.
    return {QStringLiteral("select %1+%2").arg(start).arg(length),
            [=](Side &side) { side.select(start, length); }};
}

Step clipboard(const QString &text)
{
    // The clipboard belongs to the application and not to a side, so the step runs twice with the
    // same text and the second run changes nothing.
    return {QStringLiteral("clipboard ") + text,
            [=](Side &) { QGuiApplication::clipboard()->setText(text); }};
}

Step preedit(const QString &composing, const QString &commit = {})
{
    return {QStringLiteral("input method %1 | %2").arg(composing, commit), [=](Side &side) {
                // The composing text is shown at the caret but is not part of the text, so a step
                // with an empty commit must leave text() as it was. The commit string is what gets
                // inserted, and an empty composing text along with it ends the composition.
                QInputMethodEvent event(composing, {});
                event.setCommitString(commit);
                QApplication::sendEvent(side.widget, &event);
            }};
}

Step drop(QPoint at, const QString &text)
{
    return {QStringLiteral("drop %1 at %2,%3").arg(text).arg(at.x()).arg(at.y()), [=](Side &side) {
                // The data is on the stack and the three events only point to it. It has to
                // outlive them all, which it does because each sendEvent() is done before the next
                // line.
                QMimeData data;
                data.setText(text);
                QWidget *viewport = side.widget->viewport();
                // Enter, move and drop go out in the order of a real drag. A drop sent alone would
                // reach a widget that has not yet been asked whether it takes the data.
                QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(viewport, &enter);
                QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(viewport, &move);
                QDropEvent event(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(viewport, &event);
            }};
}

// The reference box, set up as the window set up its box before.
class Reference : public QPlainTextEdit
{
public:
    explicit Reference(QWidget *parent) : QPlainTextEdit(parent)
    {
        // The bars are hidden so that they take no room from the text, which has to wrap at the
        // same width as the box's. The hidden vertical bar still holds the scroll value that
        // resyncReference() reads and sets.
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Without this the reference would type a tab character, and the script that presses Tab
        // compares it with a box that moves the focus.
        setTabChangesFocus(true);
        // Text has to start at the very edge of the viewport, or rows would be narrower than the
        // box's and every wrap and click would be off.
        document()->setDocumentMargin(0);
    }

    using QAbstractScrollArea::setViewportMargins;
    using QPlainTextEdit::firstVisibleBlock;
};

// Makes the protected setViewportMargins() callable for makeBoxes(), and changes nothing in how
// the box behaves.
class Box : public rv::ViewBox
{
public:
    using QAbstractScrollArea::setViewportMargins;
    using ViewBox::ViewBox;
};

// The reference's scrolling takes a line as fitting only when it is a pixel
// shorter than the view (it keeps a pixel for its cursor): in a view exactly
// one line tall its page is no line at all, the wheel does not scroll it and
// it can scroll one line past the end and show nothing. The comparison gives
// both a view one pixel taller than the line, where the reference scrolls as
// meant; the window's exact one-line view is tested on the box alone.
void fitOneLineAndAPixel(QAbstractScrollArea *box, int line,
                         void (*margins)(QAbstractScrollArea *, QMargins))
{
    // The spare height goes into the top and bottom margins. With a height of 34, a frame of 2 and
    // a line of 15, 30 is inside and 14 is spare: 7 above, 7 below, 16 for the view. An odd spare
    // puts the extra pixel below, and a box too low for the line gets none, never a negative
    // margin.
    const int inner = box->height() - 2 * box->frameWidth();
    const int spare = std::max(inner - line - 1, 0);
    // The setter comes in as a function because setViewportMargins() is protected in the common
    // base; each subclass makes it public for itself alone.
    margins(box, QMargins(4, spare / 2, 4, spare - spare / 2));
}

// One row of the comparison: the text is assigned first, as a compared step of its own, then each
// step runs and is compared. A script is thus a chain, where a step starts from what the ones
// before it left.
struct Script
{
    const char *name;
    QString text;
    std::vector<Step> steps;
};

} // namespace

// Runs the same input through a QPlainTextEdit and the viewing box. makeBoxes() builds the pair
// and fills a Side for each, apply() runs a Step on both, and compare() reports the first thing
// that differs. Tests that cannot be put as steps talk to `box_` directly, though mostly after the
// same set-up.
class ViewBoxTest : public QObject
{
    Q_OBJECT

private:
    // Owns both boxes as its child widgets. The two pointers below are good from makeBoxes() until
    // cleanup() resets the window, and must not be deleted on their own.
    std::unique_ptr<QWidget> window_;
    Reference *reference_ = nullptr;
    Box *box_ = nullptr;
    // The functions in both sides capture `this` and look up the box when called, so they too may
    // be used only between makeBoxes() and cleanup().
    Side oracle_;
    Side ours_;
    // Names of all steps since makeBoxes(), of which a failure prints the last twelve.
    QStringList log_;

    // The font the window gives its box.
    static QFont boxFont()
    {
        // The form is built once, on the first call, and only its font is kept. It has to be a
        // static inside a function and not a global, because a widget cannot be made before the
        // application object exists.
        static const QFont font = [] {
            const rv::Form3 form;
            return form.all->font();
        }();
        return font;
    }

    // Builds everything a test needs, and the order matters: fonts come before the line height,
    // the line height before the margins, the margins before the geometry check, and the window is
    // active before a step sets the focus.
    void makeBoxes(int height = boxHeight)
    {
        window_ = std::make_unique<QWidget>();
        // Room for two boxes, one above the other, with 10 pixels between them and 10 below.
        window_->resize(boxWidth, 2 * height + 20);
        reference_ = new Reference(window_.get());
        box_ = new Box(window_.get());
        reference_->setGeometry(0, 0, boxWidth, height);
        box_->setGeometry(0, height + 10, boxWidth, height);
        reference_->setFont(boxFont());
        // Its zero margin is an undo step of its document; the box starts
        // with nothing to undo.
        reference_->document()->clearUndoRedoStacks();
        box_->setFont(boxFont());
        // The box's line height is used for the reference as well, so both get the same margins.
        // Were the reference's own line any different, the comparison of visible lines would show
        // it.
        const int line = box_->lineHeight();
        // A lambda without captures turns into the plain function pointer the helper takes. The
        // cast is sound because each lambda is given only the widget it was written for.
        fitOneLineAndAPixel(reference_, line, [](QAbstractScrollArea *area, QMargins m) {
            static_cast<Reference *>(area)->setViewportMargins(m);
        });
        fitOneLineAndAPixel(box_, line, [](QAbstractScrollArea *area, QMargins m) {
            static_cast<Box *>(area)->setViewportMargins(m);
        });
        // The ground for the whole comparison: with unequal viewports the same point would hit
        // different characters and the same line would wrap at different widths, and the steps
        // would fail for reasons that have nothing to do with the box.
        QCOMPARE(box_->viewport()->geometry(), reference_->viewport()->geometry());
        window_->show();
        QApplication::setActiveWindow(window_.get());
        // Focus, and with it the caret and the highlight, works only in an active window, and
        // activation comes from the platform some time after show(). Steps run before it could go
        // through without focus.
        QVERIFY(QTest::qWaitForWindowActive(window_.get()));

        // Starting from an empty Side drops the functions and the spy of the test before.
        oracle_ = Side{};
        oracle_.widget = reference_;
        oracle_.assign = [this](const QString &text) { reference_->setPlainText(text); };
        oracle_.select = [this](int start, int length) {
            // As the window's find set the selection of its box.
            QTextCursor cursor = reference_->textCursor();
            // The cursor is set twice, first collapsed at the start and then stretched to the end
            // with the anchor kept. select(40, 30) ends with the anchor at 40 and the caret at 70,
            // the same as setSelection(40, 30) on the box.
            cursor.setPosition(start);
            reference_->setTextCursor(cursor);
            cursor.setPosition(start + length, QTextCursor::KeepAnchor);
            reference_->setTextCursor(cursor);
        };
        oracle_.caret = [this] { return reference_->textCursor().position(); };
        oracle_.anchor = [this] { return reference_->textCursor().anchor(); };
        oracle_.firstVisible = [this] {
            // A point just inside the top left corner falls in the top visual line, but may be
            // nearer to the place after its first character than to the one before it. StartOfLine
            // brings the cursor back to where that visual line starts. The first visible block
            // would not do, as it names the whole wrapped line and not the row in view.
            QTextCursor top = reference_->cursorForPosition(QPoint(1, 1));
            top.movePosition(QTextCursor::StartOfLine);
            return top.position();
        };
        oracle_.text = [this] { return documentText(*reference_); };
        oracle_.changes = std::make_unique<QSignalSpy>(reference_, &QPlainTextEdit::textChanged);

        ours_ = Side{};
        ours_.widget = box_;
        // The box takes UTF-16 in a std::u16string. Text is passed with its line breaks as they
        // are, so that turning CR LF and CR into '\n' is part of what gets compared.
        ours_.assign = [this](const QString &text) { box_->setList(text.toStdU16String()); };
        ours_.select = [this](int start, int length) { box_->setSelection(start, length); };
        // Positions are narrowed to int to be comparable with QTextCursor's, which is enough for
        // the lengths of text that tests use here.
        ours_.caret = [this] { return static_cast<int>(box_->caretPosition()); };
        ours_.anchor = [this] { return static_cast<int>(box_->anchorPosition()); };
        ours_.firstVisible = [this] { return static_cast<int>(box_->firstVisiblePosition()); };
        ours_.text = [this] { return box_->text(); };
        ours_.changes = std::make_unique<QSignalSpy>(box_, &rv::ViewBox::textChanged);
        // Comes last, so a failure lists only steps run on this pair of boxes.
        log_.clear();
    }

    // Runs one step on both boxes, each with the focus, and compares.
    bool apply(const Step &step)
    {
        // Logged before it runs, so that the failing step itself is the last name in the message.
        log_ << step.name;
        // The reference takes the whole step first and the box second. The two share one
        // clipboard, so after a copy or a cut it holds what the box put there, and a paste in the
        // next step gives both boxes the box's copy.
        for (Side *side : {&oracle_, &ours_}) {
            // The focus is moved before the spy is cleared, so the count covers the step alone. It
            // is set again for every step because the other side took it, and because Tab moves it
            // away.
            side->widget->setFocus();
            side->changes->clear();
            step.run(*side);
            // Lets posted events, such as those for layout and focus, take effect before the other
            // box is touched or the two are compared.
            QCoreApplication::processEvents();
        }
        return compare();
    }

    // The reference loses its top line after some edits that shorten its
    // text (its top block is gone, or its scroll value is past its last
    // line) and shows nothing until it scrolls; the box shows the caret's
    // line. The reference is then put back where the box is, and counted.
    int referenceLost_ = 0;
    // Steps where the reference gave more change signals than the box. These are let pass, and
    // randomSteps() prints how many there were.
    int doubleReports_ = 0;
    void resyncReference()
    {
        QScrollBar *bar = reference_->verticalScrollBar();
        // Counts visual lines from the top of the document, the unit in which the reference's
        // scroll bar works. If a block's first visual line is number 3 and the position is on the
        // block's second row, whose own number is 1, the result is 4.
        const auto lineNumber = [this](int position) {
            const QTextBlock block = reference_->document()->findBlock(position);
            return block.firstLineNumber() +
                   block.layout()->lineForTextPosition(position - block.position()).lineNumber();
        };
        // What it shows and its scroll value must name the same line.
        if (reference_->firstVisibleBlock().isValid() &&
            bar->value() < reference_->document()->lineCount() &&
            bar->value() == lineNumber(oracle_.firstVisible()))
            return;
        // From here on the reference is moved to the box's line, so for this step the top lines
        // agree by what is done below and not by the reference's own doing. The count shows how
        // often that happened.
        ++referenceLost_;
        const int line = lineNumber(static_cast<int>(box_->firstVisiblePosition()));
        // A scroll bar does nothing when given the value it already has, and a lost reference may
        // already have the right one. Going by a neighbouring value makes sure that it scrolls: 5
        // is reached through 4, and 0 through 1.
        bar->setValue(line > 0 ? line - 1 : line + 1);
        bar->setValue(line);
    }

    bool compare()
    {
        // Has to come before any look at the first visible line, since a reference that shows
        // nothing cannot tell which line is its top.
        resyncReference();
        // Always gives false, so that a check can print and leave in one return statement.
        const auto fail = [this](const char *what, const QString &reference, const QString &box) {
            // With twelve steps or fewer in the log, mid() gets a start of zero or less and gives
            // the whole log.
            QWARN(qPrintable(
                QStringLiteral("%1 differs after: %2\n  reference: %3\n  box:       %4")
                    .arg(QString::fromLatin1(what),
                         log_.mid(log_.size() - 12).join(QStringLiteral(" | ")), reference, box)));
            return false;
        };
        // Text is compared before positions, because equal numbers in different texts would mean
        // nothing and a text that differs explains most of what would follow.
        const QString text = oracle_.text();
        if (text != ours_.text())
            return fail("text", text, ours_.text());
        if (oracle_.caret() != ours_.caret())
            return fail("caret", QString::number(oracle_.caret()), QString::number(ours_.caret()));
        // The anchor is compared as well as the caret so that the direction of a selection counts:
        // 10 to 20 and 20 to 10 select the same text but answer the next Shift+arrow differently.
        if (oracle_.anchor() != ours_.anchor())
            return fail("anchor", QString::number(oracle_.anchor()),
                        QString::number(ours_.anchor()));
        // A negative position from the reference names no line, and is not held against the box.
        if (oracle_.firstVisible() >= 0 && oracle_.firstVisible() != ours_.firstVisible())
            return fail("first visible line", QString::number(oracle_.firstVisible()),
                        QString::number(ours_.firstVisible()));
        // The reference reports some single edits twice (Enter after a double
        // click); the box reports every change once.
        const qsizetype theirs = oracle_.changes->count();
        // Reference 2 and box 1 is counted and let pass. Reference 1 and box 0, 0 and 1, or 1 and
        // 2 all fail, so the box may neither keep a change to itself nor report one that the
        // reference does not.
        const qsizetype mine = ours_.changes->count();
        if (theirs > mine && mine >= 1)
            ++doubleReports_;
        else if (theirs != mine)
            return fail("change signals", QString::number(theirs), QString::number(mine));
        return true;
    }

    // Built afresh at every call: once to name the rows and again for each row that runs. The rows
    // are found by index, so each call has to give the same scripts in the same order.
    static std::vector<Script> scripts();

private slots:
    void initTestCase() { rv::setUpApplication(); }

    void cleanup()
    {
        // The counts are for one row of data, as this runs after each row and not once per test.
        referenceLost_ = doubleReports_ = 0;
        window_.reset();
        // Otherwise a text copied in one row would be there to paste in the next, and would also
        // change whether the context menu offers Paste.
        QGuiApplication::clipboard()->clear();
    }

    void behavesAsThePlainTextBox_data()
    {
        // A row holds just the script's index. Steps contain functions, which are awkward to pass
        // through a test's data table, so the test builds the list again and picks its own.
        QTest::addColumn<int>("script");
        const std::vector<Script> all = scripts();
        for (std::size_t i = 0; i < all.size(); ++i)
            QTest::newRow(all[i].name) << static_cast<int>(i);
    }

    void behavesAsThePlainTextBox()
    {
        QFETCH(int, script);
        const Script row = scripts()[static_cast<std::size_t>(script)];
        makeBoxes();
        // The assignment is itself compared. A script whose starting text already differs stops
        // here, and not at some later step that did nothing wrong.
        QVERIFY(apply(assign(row.text)));
        // QVERIFY leaves the test at the first difference, for after it the boxes are no longer in
        // the same state and later steps would tell nothing.
        for (const Step &step : row.steps)
            QVERIFY(apply(step));
    }

    // A seeded random run: keys, typing, clicks at points, edits and undo.
    void randomSteps_data()
    {
        QTest::addColumn<unsigned>("seed");
        QTest::addColumn<int>("count");
        // Every row is 1500 steps from one seed, all on the same pair of boxes, so states build up
        // that no short script would reach.
        QTest::newRow("seed 1") << 1u << 1500;
        QTest::newRow("seed 3") << 3u << 1500;
        QTest::newRow("seed 2") << 2u << 1500;
    }

    void randomSteps()
    {
        QFETCH(unsigned, seed);
        QFETCH(int, count);
        makeBoxes();
        QVERIFY(apply(assign(sampleText())));
        // A triple click is a script's; here the two boxes' own timers would
        // race for it.
        const int interval = QApplication::doubleClickInterval();
        // With an interval of 1 ms, a click that comes later than that after a double click is a
        // plain click to both boxes.
        QApplication::setDoubleClickInterval(1);
        // A guard and not a line at the end, because a failing step leaves the test early and the
        // interval belongs to the whole application.
        const auto restore =
            qScopeGuard([interval] { QApplication::setDoubleClickInterval(interval); });
        std::mt19937 random(seed);
        const auto pick = [&random](int n) {
            // Gives 0 to n - 1, so n has to be at least 1. How the distribution turns the
            // generator's numbers into its results is up to the standard library, so a seed
            // repeats its steps only where the same library is used.
            return std::uniform_int_distribution<int>(0, n - 1)(random);
        };
        const std::vector<Step> keys = {
            key(Qt::Key_Left),
            key(Qt::Key_Right),
            key(Qt::Key_Up),
            key(Qt::Key_Down),
            key(Qt::Key_Left, Qt::ShiftModifier),
            key(Qt::Key_Right, Qt::ShiftModifier),
            key(Qt::Key_Up, Qt::ShiftModifier),
            key(Qt::Key_Down, Qt::ShiftModifier),
            key(Qt::Key_Left, Qt::ControlModifier),
            key(Qt::Key_Right, Qt::ControlModifier),
            key(Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier),
            key(Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier),
            key(Qt::Key_Home),
            key(Qt::Key_End),
            key(Qt::Key_Home, Qt::ShiftModifier),
            key(Qt::Key_End, Qt::ShiftModifier),
            key(Qt::Key_Home, Qt::ControlModifier),
            key(Qt::Key_End, Qt::ControlModifier),
            key(Qt::Key_PageDown),
            key(Qt::Key_Backspace),
            key(Qt::Key_Delete),
            key(Qt::Key_Backspace, Qt::ControlModifier),
            key(Qt::Key_Delete, Qt::ControlModifier),
            key(Qt::Key_Return),
            key(Qt::Key_Z, Qt::ControlModifier),
            key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier),
            key(Qt::Key_A, Qt::ControlModifier),
            key(Qt::Key_X, Qt::ControlModifier),
            key(Qt::Key_C, Qt::ControlModifier),
            key(Qt::Key_V, Qt::ControlModifier),
        };
        // Letters of two scripts, digits, a space, punctuation and a hyphen: the characters at
        // which word moves stop and lines may wrap, besides ordinary ones.
        const QString typed = QStringLiteral("ab c.,-\u0418\u0432\u0430 12");
        for (int i = 0; i < count; ++i) {
            Step step;
            // Of ten equal chances four are a key from the list, two a typed character, and one
            // each a click, a double click, a selection and an extra undo.
            switch (pick(10)) {
            case 0:
            case 1:
            case 2:
            case 3:
                step = keys[static_cast<std::size_t>(pick(static_cast<int>(keys.size())))];
                break;
            case 4:
            case 5:
                step = type(QString(typed.at(pick(static_cast<int>(typed.size())))));
                break;
            case 6:
                // One click in four extends the selection with Shift. The braces fix the order of
                // the draws, the x before the y, so that a seed means the same points everywhere.
                step = pick(4) == 0 ? click({pick(boxWidth - 8), 1 + pick(28)}, Qt::ShiftModifier)
                                    : click({pick(boxWidth - 8), 1 + pick(28)});
                break;
            case 7:
                step = doubleClick({pick(boxWidth - 8), 1 + pick(28)});
                // The old function is copied into the new one under its own name. Were `step`
                // captured by reference, the new function would call itself without end. The wait
                // of 3 ms outlasts the 1 ms interval, so the next click cannot make this a triple
                // click, and it is done for each side after its own double click.
                step.run = [run = step.run](Side &side) {
                    run(side);
                    QTest::qWait(3);
                };
                break;
            case 8: {
                // The start may be the end of the text, and the length never goes past it: for 10
                // units and a start of 10, pick(1) leaves 0 as the only length. An empty text
                // works in the same way, as pick() is never given 0.
                const int size = static_cast<int>(box_->store().size());
                const int start = pick(size + 1);
                step = select(start, pick(size - start + 1));
                break;
            }
            default:
                step = key(Qt::Key_Z, Qt::ControlModifier);
                break;
            }
            // The seed and the step's index are enough to repeat the run up to this point, and
            // compare() has already printed what differed.
            if (!apply(step))
                QFAIL(qPrintable(QStringLiteral("seed %1, step %2").arg(seed).arg(i)));
        }
        // Says how much was excused in this run. Numbers that jump after a change mean that many
        // more steps were let pass than before.
        qInfo("in %d steps the reference lost its top line %d times and reported an edit twice "
              "%d times",
              count, referenceLost_, doubleReports_);
    }

    // What assistive tools read: every offset and every kind of boundary
    // answered as the reference answers it, a line being the visual line.
    void accessibleTextAsTheReference()
    {
        makeBoxes();
        QVERIFY(apply(assign(sampleText())));
        // The selection runs from 40, in the second line, to 70, in the third, so the answers
        // about it have to cross a line break.
        QVERIFY(apply(select(40, 30)));
        QAccessibleInterface *reference = QAccessible::queryAccessibleInterface(reference_);
        QAccessibleInterface *ours = QAccessible::queryAccessibleInterface(box_);
        // Checked first, since everything below goes through these two interfaces without asking
        // again.
        QVERIFY(ours && ours->textInterface() && ours->editableTextInterface());
        QCOMPARE(ours->role(), reference->role());
        QVERIFY(ours->state().editable && ours->state().multiLine);
        QAccessibleTextInterface *theirs = reference->textInterface();
        QAccessibleTextInterface *mine = ours->textInterface();
        QCOMPARE(mine->characterCount(), theirs->characterCount());
        QCOMPARE(mine->cursorPosition(), theirs->cursorPosition());
        QCOMPARE(mine->selectionCount(), theirs->selectionCount());
        // In both arrays index 0 is the reference's answer and index 1 the box's.
        int start[2], end[2];
        theirs->selection(0, &start[0], &end[0]);
        mine->selection(0, &start[1], &end[1]);
        QCOMPARE(start[1], start[0]);
        QCOMPARE(end[1], end[0]);
        // From 10 to 60 the text takes in the first line's break, at 28, and the Cyrillic line up
        // to its own.
        QCOMPARE(mine->text(10, 60), theirs->text(10, 60));
        const int count = theirs->characterCount();
        using Query = QString (QAccessibleTextInterface::*)(int, QAccessible::TextBoundaryType,
                                                            int *, int *) const;
        // Pointers to the three query methods let a single loop ask all of them, with a name for
        // the message.
        const std::pair<const char *, Query> queries[] = {
            {"at", &QAccessibleTextInterface::textAtOffset},
            {"before", &QAccessibleTextInterface::textBeforeOffset},
            {"after", &QAccessibleTextInterface::textAfterOffset}};
        for (const QAccessible::TextBoundaryType boundary :
             {QAccessible::CharBoundary, QAccessible::WordBoundary, QAccessible::SentenceBoundary,
              QAccessible::ParagraphBoundary, QAccessible::LineBoundary}) {
            // Goes up to and including the count, because a caret can stand after the last
            // character and tools ask about that place too.
            for (int offset = 0; offset <= count; ++offset) {
                for (const auto &[name, query] : queries) {
                    // Both answers and both ranges are kept apart, because the same word or space
                    // occurs many times in the sample. Equal text with a different range would
                    // send a tool to the wrong place.
                    const QString expected = (theirs->*query)(offset, boundary, &start[0], &end[0]);
                    const QString got = (mine->*query)(offset, boundary, &start[1], &end[1]);
                    const QString where = QStringLiteral("text %1 offset %2, boundary %3")
                                              .arg(QLatin1String(name))
                                              .arg(offset)
                                              .arg(boundary);
                    QVERIFY2(got == expected,
                             qPrintable(where + QStringLiteral(": ") + got +
                                        QStringLiteral(", reference ") + expected));
                    QVERIFY2(start[1] == start[0] && end[1] == end[0],
                             qPrintable(where + QStringLiteral(" %1-%2, reference %3-%4")
                                                    .arg(start[1])
                                                    .arg(end[1])
                                                    .arg(start[0])
                                                    .arg(end[0])));
                }
            }
        }
        // The text's attributes come in runs that hold their offset: a line,
        // then its line break, each in the box's font.
        for (int offset = 0; offset <= count; ++offset) {
            const QString expected = theirs->attributes(offset, &start[0], &end[0]);
            const QString got = mine->attributes(offset, &start[1], &end[1]);
            QVERIFY2(got == expected && start[1] == start[0] && end[1] == end[0],
                     qPrintable(QStringLiteral("attributes at %1: %2 %3-%4, reference %5 %6-%7")
                                    .arg(offset)
                                    .arg(got)
                                    .arg(start[1])
                                    .arg(end[1])
                                    .arg(expected)
                                    .arg(start[0])
                                    .arg(end[0])));
        }
        // A line break takes no room.
        const int lineBreak = static_cast<int>(mine->text(0, count).indexOf(QLatin1Char('\n')));
        // Guards the next check: the search gives -1 when there is no break, and the rectangle of
        // that offset would tell nothing.
        QVERIFY(lineBreak >= 0);
        QCOMPARE(mine->characterRect(lineBreak).width(), theirs->characterRect(lineBreak).width());
        // The offset under a point in view is where a click there puts the
        // caret (the reference's own answer is -1 everywhere), and the
        // character's place there.
        for (int x = 2; x < boxWidth - 10; x += 37) {
            // Points are taken 37 pixels apart along the row in view, at a height of 12 in the
            // viewport. They go out in screen coordinates, which the interface takes, while
            // cursorForPosition() takes viewport ones.
            const QPoint global = box_->viewport()->mapToGlobal(QPoint(x, 12));
            QCOMPARE(mine->offsetAtPoint(global),
                     reference_->cursorForPosition(QPoint(x, 12)).position());
            const int offset = mine->offsetAtPoint(global);
            const QRect rect = mine->characterRect(offset);
            const QRect theirRect = theirs->characterRect(offset);
            // The reference takes its scroll value, a count of lines, for
            // pixels; put back, its rectangle is the box's.
            QCOMPARE(rect.translated(box_->viewport()->mapToGlobal(QPoint()) * -1),
                     theirRect.translated(reference_->viewport()->mapToGlobal(QPoint()) * -1)
                         .translated(0, reference_->verticalScrollBar()->value()));
        }
        // Editing through the interface is editing the box.
        QSignalSpy changes(box_, &rv::ViewBox::textChanged);
        // From "1 Ivanov" the three calls make "9 Ivanov", then "09 Ivanov", then "0 Ivanov",
        // since the end of a range is not part of it. The text therefore starts with "0 I", and
        // three edits give three signals.
        ours->editableTextInterface()->replaceText(0, 1, QStringLiteral("9"));
        ours->editableTextInterface()->insertText(0, QStringLiteral("0"));
        ours->editableTextInterface()->deleteText(1, 2);
        QCOMPARE(box_->text(0, 3), QStringLiteral("0 I"));
        QCOMPARE(changes.count(), 3);
        // An edit of nothing is no edit: the caret stays where it was.
        const Position caret = box_->caretPosition();
        QSignalSpy moves(box_, &rv::ViewBox::cursorPositionChanged);
        // Any place but the caret's own would do: a box that put its caret where the empty
        // deletion was asked for would then be seen to have moved.
        const int elsewhere = static_cast<int>(caret) + 2;
        ours->editableTextInterface()->deleteText(elsewhere, elsewhere);
        QCOMPARE(box_->caretPosition(), caret);
        QCOMPARE(box_->anchorPosition(), caret);
        QCOMPARE(moves.count(), 0);
        QCOMPARE(changes.count(), 3);
    }

    // Offsets from a tool at and past the ends of the bus's 32 bits, into
    // every call that takes one: each is clamped to the text before anything
    // is reckoned with it (the sanitizer build stops at an overflow), and
    // the box ends where the clamped call puts it.
    void offsetsPastTheTextAreClamped_data()
    {
        // The number picks one of the calls listed in the test below, in the order of that list. A
        // call that takes a single offset leaves `second` unused.
        QTest::addColumn<int>("call");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("second");
        QTest::addColumn<QString>("expected"); // caret, anchor, text at the start
        constexpr int least = std::numeric_limits<int>::min();
        constexpr int most = std::numeric_limits<int>::max();
        // The length of the text as the box holds it. The sample has three CR LF pairs, so this is
        // 3 less than the size of the string itself.
        const QString count = QString::number(heldLength(sampleText()));
        const QString whole = count + QStringLiteral(" 0 1 I");
        // An end before the start gives an empty range at the start: from 10 back to the least
        // int, both caret and anchor are expected at 10.
        QTest::newRow("a selection back past the start") << 0 << 10 << least << "10 10 1 I";
        // The least int is taken as 0, so the range is empty at the start of the text.
        QTest::newRow("a selection from before the start") << 0 << least << 0 << "0 0 1 I";
        // Clamped at both ends this is 0 to the end of the text: the caret at the count, the
        // anchor at 0, and the text untouched.
        QTest::newRow("a selection over all of int") << 0 << least << most << whole;
        QTest::newRow("a selection backwards over all of int")
            << 0 << most << least << count + QStringLiteral(" ") + count + QStringLiteral(" 1 I");
        QTest::newRow("an added selection over all of int") << 1 << least << most << whole;
        QTest::newRow("a scroll to all of int") << 2 << least << most << whole;
        QTest::newRow("a caret before the start") << 3 << least << 0 << "0 0 1 I";
        QTest::newRow("a caret past the end")
            << 3 << most << 0 << count + QStringLiteral(" ") + count + QStringLiteral(" 1 I");
        // The start is clamped to the end of the text and the end lies before it, so nothing is
        // deleted and the caret stays at 0.
        QTest::newRow("a deletion of all of int backwards") << 4 << most << least << "0 0 1 I";
        // Clamped, this deletes from 0 to 2, which takes "1 " away and leaves "Iva" as the first
        // three units.
        QTest::newRow("a deletion from before the start") << 4 << least << 2 << "0 0 Iva";
        // The "Z" goes in at 0 and the caret stands after it, at 1.
        QTest::newRow("an insertion before the start") << 5 << least << 0 << "1 1 Z1 ";
        QTest::newRow("a replacement of all of int") << 6 << least << most << "1 1 Z";
    }

    void offsetsPastTheTextAreClamped()
    {
        QFETCH(int, call);
        QFETCH(int, first);
        QFETCH(int, second);
        QFETCH(QString, expected);
        makeBoxes();
        QVERIFY(apply(assign(sampleText())));
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(box_);
        QAccessibleTextInterface *text = accessible->textInterface();
        QAccessibleEditableTextInterface *editable = accessible->editableTextInterface();
        // The order is the meaning of the `call` column, so a new call goes at the end, or the
        // rows have to be renumbered.
        const std::function<void()> calls[] = {
            [&] { text->setSelection(0, first, second); },
            [&] { text->addSelection(first, second); },
            [&] { text->scrollToSubstring(first, second); },
            [&] { text->setCursorPosition(first); },
            [&] { editable->deleteText(first, second); },
            [&] { editable->insertText(first, QStringLiteral("Z")); },
            [&] { editable->replaceText(first, second, QStringLiteral("Z")); },
        };
        calls[call]();
        QCOMPARE(QStringLiteral("%1 %2 %3")
                     .arg(box_->caretPosition())
                     .arg(box_->anchorPosition())
                     .arg(text->text(0, 3).left(3)),
                 expected);
        // What is read back is clamped too, and reads only what it gives.
        QCOMPARE(text->text(std::numeric_limits<int>::min(), 2), box_->text(0, 2));
        // Both start at a value that is no valid answer, so a call that left them alone would fail
        // the check of the end.
        int start = -5, end = -5;
        text->textAtOffset(std::numeric_limits<int>::max(), QAccessible::LineBoundary, &start,
                           &end);
        QCOMPARE(end, text->characterCount());
        QCOMPARE(text->characterRect(std::numeric_limits<int>::min()), QRect());
        // Half of the least int is far off any screen, yet leaves room for taking the box's own
        // place away from it without an overflow.
        QCOMPARE(text->offsetAtPoint(QPoint(std::numeric_limits<int>::min() / 2,
                                            std::numeric_limits<int>::min() / 2)),
                 -1);
    }

    // A place on the screen is given for what the box shows, and for nothing
    // else: a character off the screen has none, as the reference gives none
    // for a line it has not laid out (where it has laid one out, it gives a
    // place in the line's own layout, as if at the top), and asking costs no
    // layout.
    void onlyShownCharactersHaveAPlace()
    {
        makeBoxes();
        QString list;
        for (int line = 0; line < 200; ++line)
            list += QStringLiteral("%1 Ivanov, Ivan 2500 RUS\n").arg(line);
        QVERIFY(apply(assign(list)));
        QAccessibleTextInterface *mine =
            QAccessible::queryAccessibleInterface(box_)->textInterface();
        // In "0 Ivanov, Ivan 2500 RUS" the break is at 23, so the second line starts at 24 and
        // secondLine - 2 is 22, the last letter. The break itself is passed over because it has no
        // width, and its rectangle would count as empty.
        const int secondLine = static_cast<int>(list.indexOf(QLatin1Char('\n'))) + 1;
        QVERIFY(!mine->characterRect(0).isEmpty());
        QVERIFY(!mine->characterRect(secondLine - 2).isEmpty());
        // The start of the next line, a place within it, the middle of the list and its end: near
        // and far alike must have no place, not just those a long way from the view.
        for (const int offset : {secondLine, secondLine + 3, static_cast<int>(list.size()) / 2,
                                 static_cast<int>(list.size()) - 2})
            QVERIFY2(mine->characterRect(offset).isEmpty(), qPrintable(QString::number(offset)));
        // Scrolled, the place follows the view.
        const int line100 = static_cast<int>(list.indexOf(QStringLiteral("100 Ivanov")));
        // Selecting nothing there moves the caret, and the box scrolls to it.
        QVERIFY(apply(select(line100, 0)));
        QVERIFY(!mine->characterRect(line100).isEmpty());
        QVERIFY(mine->characterRect(0).isEmpty());
    }

    // What input methods ask, answered as the reference answers it.
    void inputMethodQueriesAsTheReference_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("length");
        QTest::newRow("caret at the start") << 0 << 0;
        // Position 130 is in the long line that starts at 61, past its first visual row.
        QTest::newRow("caret in a wrapped line") << 130 << 0;
        // From 40 to 52, inside the Cyrillic line, which covers 29 to 59.
        QTest::newRow("selection within a line") << 40 << 12;
        // From 20 to 70, over the breaks at 28 and 60, so the selected text contains line breaks
        // and the caret's own line holds just part of it.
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
                // Rounding a rectangle outwards to whole pixels can turn a fraction into a full
                // pixel. That is why y may be one off, while x and the size have to be the same.
                const QRect expected = theirs.toRectF().toAlignedRect();
                const QRect got =
                    mine.toRectF().toAlignedRect().translated(-box_->viewport()->pos());
                QVERIFY2(got.size() == expected.size() && got.x() == expected.x() &&
                             std::abs(got.y() - expected.y()) <= 1,
                         qPrintable(QDebug::toString(got) + QDebug::toString(expected)));
                // The general check below would compare the two rectangles in different
                // coordinates.
                continue;
            }
            // Compares type as well as value in the way QVariant does, so the box should answer
            // with the same kind of value as the reference.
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
        // The caret is so far into the line that the surrounding text is expected to start
        // somewhere within it, and a position in that text is no longer a position in the line.
        QTest::newRow("the last window of a long line") << 10000 << 9000;
    }

    void inputMethodSelectsWhereItWasTold()
    {
        QFETCH(int, lineLength);
        QFETCH(int, caret);
        makeBoxes();
        std::u16string text = u"first\n";
        // Taken before the long line is appended, while the size is still that of "first\n", which
        // is 6.
        const auto lineStart = static_cast<Position>(text.size());
        text.append(static_cast<std::size_t>(lineLength), u'7');
        box_->setList(std::move(text));
        box_->setFocus();
        box_->setSelection(lineStart + caret, 0);
        // Where the caret is in the surrounding text, as the box tells it. In the short row that
        // is 15, the place in the line; in the long one it counts from wherever the box's window
        // starts.
        const int at = box_->inputMethodQuery(Qt::ImCursorPosition).toInt();
        // The selection below starts 3 units earlier, which must not fall before the start of the
        // surrounding text.
        QVERIFY(at >= 3);
        // The answer goes straight back to the box, so it comes out right only if the box uses the
        // same start for the question and for the event. In the short row the caret is at 21, and
        // the selection has its anchor at 18 and its caret at 21.
        QInputMethodEvent event(QString(), {{QInputMethodEvent::Selection, at - 3, 3, QVariant()}});
        QApplication::sendEvent(box_, &event);
        QCOMPARE(box_->anchorPosition(), lineStart + caret - 3);
        QCOMPARE(box_->caretPosition(), lineStart + caret);
    }

    // The context menu: the reference's actions, texts and states.
    void contextMenuAsTheReference_data()
    {
        QTest::addColumn<int>("state");
        // The states build on each other: 1 assigns and selects, and 2 does that and then edits
        // and fills the clipboard.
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
            // The typed letter replaces the selection, so in this state there is something to undo
            // and to paste but nothing to cut or copy.
            QVERIFY(apply(type(QStringLiteral("x"))));
            QVERIFY(apply(clipboard(QStringLiteral("paste me"))));
        }
        // The caller owns the menu that createStandardContextMenu() returns, so both are held by
        // unique_ptr.
        const std::unique_ptr<QMenu> theirs(reference_->createStandardContextMenu());
        const std::unique_ptr<QMenu> mine(box_->createStandardContextMenu());
        // Checked before the loop, which takes actions of both menus by the reference's count.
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

    // A line longer than a window wraps as the reference wraps it whole:
    // every row of the reference starts a row of the box, and the unit
    // before it is on the box's row before.
    void longLinesWrapAsTheReference_data()
    {
        QTest::addColumn<QString>("line");
        const QString word = QString(700, QLatin1Char('x')); // far wider than the box
        QString sevens;
        // Words of 96 sevens with a space make 97 units each, and 310 of them bring the line to
        // 30070, the first length that is not under 30000.
        while (sevens.size() < 30'000)
            sevens += QString(96, QLatin1Char('7')) + QLatin1Char(' ');
        QTest::newRow("words of ten units") << numberedWords(3000);
        QTest::newRow("words of every length") << mixedWords(30'000);
        // The first long word covers 4000 to 4699. With its space and 380 more short words, the
        // double one of 1400 units starts at 8501.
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
        // A second line follows, so the end of the long one is an end of line here and not the end
        // of the text.
        QVERIFY(apply(assign(line + QStringLiteral("\nthe next line"))));
        // The reference lays out the whole paragraph at once, which makes its rows the measure for
        // a box that lays out a part at a time.
        const QTextLayout *reference = reference_->document()->firstBlock().layout();
        // Makes sure that there is something to compare, since a line that did not wrap would pass
        // the loops below with a single row.
        QVERIFY(reference->lineCount() > 100);
        std::vector<Position> rows;
        // The line is the first block and starts at 0, so a position in the block is a position in
        // the text.
        for (int i = 0; i < reference->lineCount(); ++i)
            rows.push_back(reference->lineAt(i).textStart());
        // The box finds its rows from what it knows, so they are asked in
        // three orders, each of a fresh box: from the start, from the end
        // and at random.
        std::vector<std::size_t> forwards(rows.size());
        // Indices are put in order rather than the rows themselves, because checking row i needs
        // the start of row i - 1 too.
        std::iota(forwards.begin(), forwards.end(), std::size_t{0});
        std::vector<std::size_t> backwards(forwards.rbegin(), forwards.rend());
        std::vector<std::size_t> shuffled = forwards;
        // Seeded with a fixed number, so that a failure comes again on the next run.
        std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(5));
        const std::pair<const char *, const std::vector<std::size_t> &> orders[] = {
            {"from the start", forwards}, {"from the end", backwards}, {"at random", shuffled}};
        for (const auto &[pass, order] : orders) {
            // Assigning again gives the box a new text, and with it nothing it could still know
            // about rows from the order before.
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
                // The unit before a row's start must belong to the row before, so a row can
                // neither start late nor end early. With rows at 0, 40 and 85, asking at 40 gives
                // 40 and asking at 39 gives 0. The first row has none before it.
                if (i > 0)
                    QVERIFY2(
                        box_->accessibleBoundaries(start - 1, QAccessible::LineBoundary).first ==
                            rows[i - 1],
                        qPrintable(where));
            }
        }
        // The last row is in view after Ctrl+End in a fresh box.
        box_->setList(line.toStdU16String());
        // This jump comes first in a fresh box, so the last row has to be found without any of the
        // rows before it having been asked for.
        QTest::keyClick(box_, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(box_->firstVisiblePosition(), rows.back());
    }

    // Find selects each word of a long line in turn, and the box shows it
    // whole on the row in view, also where the line is cut into windows.
    void findShowsEachWordOfALongLineWhole()
    {
        makeBoxes();
        // The view is exactly one line tall, so the row in view is the only one, and a word that
        // is not whole on it is not seen whole.
        box_->fitOneLine();
        const QString line = numberedWords(1500);
        box_->setList(line.toStdU16String());
        for (int i = 0; i < 1500; ++i) {
            // Each word has 9 units and starts at a multiple of 10. The selection covers its first
            // 5, so the caret stands inside the word at `at` + 5, and the row with the caret must
            // also hold the word's start and its end at `at` + 9.
            const Position at = i * 10;
            box_->setSelection(at, 5);
            const Position top = box_->firstVisiblePosition();
            // The row as the box itself gives it: `from` is its first position and `to` its end,
            // which is not part of it.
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
        // Puts a space at 100, 197, 294 and so on, which leaves words of 96 units for the rows to
        // break between.
        for (std::size_t i = 100; i < line.size(); i += 97)
            line[i] = u' ';
        box.setList(std::move(line));
        QCOMPARE(box.firstVisiblePosition(), 0);
        QTest::keyClick(&box, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(box.caretPosition(), 10'000'000);
        // The row in view must start near the end of the text. A box that counted rows from a
        // wrong place could have the caret right and the view far off.
        QVERIFY(box.firstVisiblePosition() > 10'000'000 - 4096);
        // One unit typed and two deleted: from 10,000,000 to 10,000,001 and down to 9,999,999. The
        // edits are made at the far end, where the cost of finding rows again would show most.
        QTest::keyClick(&box, Qt::Key_X);
        QTest::keyClick(&box, Qt::Key_Backspace);
        QTest::keyClick(&box, Qt::Key_Backspace);
        QCOMPARE(box.store().size(), 9'999'999);
        // The caret ends at 5,000,006. The row in view must start at or before it, and by less
        // than 4096 units.
        box.setSelection(5'000'000, 6);
        QVERIFY(box.firstVisiblePosition() <= 5'000'006);
        QVERIFY(box.firstVisiblePosition() > 5'000'006 - 4096);
        // Down and Up lead back to the row, and Home goes to its start, so the caret is still in
        // the middle of the text and not at the start of the line, which is 0.
        QTest::keyClick(&box, Qt::Key_Down);
        QTest::keyClick(&box, Qt::Key_Up);
        QTest::keyClick(&box, Qt::Key_Home);
        QVERIFY(box.caretPosition() > 5'000'000 - 4096);
        QVERIFY(box.caretRect().top() >= 0);
        // Draws the view into an image, so that painting this far into the line is gone through as
        // well.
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
        // Three units come before the word, so it starts at 3 and ends at 3 + `length`, where the
        // space before "cd" follows.
        std::u16string line = u"ab " + std::u16string(static_cast<std::size_t>(length), u'7');
        line += u" cd";
        box.setList(std::move(line));
        box.setSelection(3 + from, 0); // brings that part of the word into view
        // A little to the right of the caret, so that the point is on the character after it. On
        // the caret itself it would be on the edge between two characters, which for the first row
        // are a space and the word.
        const QPoint at = box.caretRect().center() + QPoint(4, 0);
        pressAndRelease(box.viewport(), at, Qt::NoModifier);
        pressAndRelease(box.viewport(), at, Qt::NoModifier, QEvent::MouseButtonDblClick);
        // The selection has to start at the word's first unit even when that is hundreds of
        // thousands of units before the click, and must take in neither of the spaces around the
        // word.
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
        // LineWindows is tested here without a box, with a made-up layout. The count of units it
        // asks for then depends on nothing but its own choices, and not on fonts or timing.
        std::u16string line;
        line.reserve(size);
        while (line.size() < size)
            line.append(reinterpret_cast<const char16_t *>(word.utf16()),
                        static_cast<std::size_t>(word.size()));
        // Cuts the line to the exact size, whatever the length of the word that filled it.
        line.resize(size);
        rv::TextStore store;
        store.adopt(std::move(line));
        // Rows of 50 units from wherever they start, so rows from two
        // starts never meet, and no word is wider than a row.
        rv::TextStore::Position laidOut = 0;
        // The first function lays out a stretch and gives the starts of its rows. It adds up the
        // length of every stretch asked for, and that sum is the cost the test limits.
        rv::LineWindows windows({
            [&](rv::TextStore::Position from, rv::TextStore::Position to) {
                laidOut += to - from;
                std::vector<rv::TextStore::Position> starts;
                // Rows are counted from `from`: starting at 0 they begin at 0, 50 and 100,
                // starting at 30 at 30, 80 and 130. Two layouts from different starts never agree
                // on a row, so there is no meeting point to find by looking further back.
                for (rv::TextStore::Position at = from; at < to; at += 50)
                    starts.push_back(at);
                return starts;
            },
            [](rv::TextStore::Position, rv::TextStore::Position) { return false; },
            [] { return rv::TextStore::Position{1} << 20; },
        });
        // Near the end, the middle, the very end and an uneven place in the first half. All are
        // asked of one object, so later jumps also meet what it has kept from the earlier ones.
        for (const rv::TextStore::Position position : {size - 10, size / 2, size, size / 4 + 3}) {
            // Each jump has its own allowance, and a costly one cannot hide behind cheap ones.
            laidOut = 0;
            const rv::LineWindows::Window window = windows.at(store, 0, position);
            // The window includes its start and not its end. Only the end of the text, which no
            // window contains in that sense, may equal the window's end.
            QVERIFY2(window.start <= position && (position < window.end || position == size),
                     qPrintable(QStringLiteral("%1 in [%2, %3)")
                                    .arg(position)
                                    .arg(window.start)
                                    .arg(window.end)));
            // Laying out the whole way to the first position would take nearly 20 million units.
            // The limit is a fixed number of windows, so it does not grow with the line.
            QVERIFY2(laidOut <= 64 * rv::LineWindows::units,
                     qPrintable(QStringLiteral("%1 units laid out").arg(laidOut)));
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
        // The caret is put in the first line, which is in view. Ctrl+A then moves it to the end of
        // the text, which is not.
        box_->setSelection(3, 0);
        if (selectAll)
            QTest::keyClick(box_, Qt::Key_A, Qt::ControlModifier);
        // What the window sends its focus widget for the Menu key.
        const QPoint caret = box_->inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
        // The point is the centre of the caret as the box gives it to input methods, in the box's
        // own coordinates. After Ctrl+A it lies outside the box, and opening the menu there is
        // what must not happen.
        QContextMenuEvent event(QContextMenuEvent::Keyboard, caret, box_->mapToGlobal(caret));
        QApplication::sendEvent(box_, &event);
        // The menu is looked for after sendEvent() has returned, so the box has to open it without
        // waiting for it to close. A handler that waited would never come back to this line.
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QVERIFY(menu);
        // An open popup takes the mouse and keys of the whole application, so it is closed however
        // the test ends.
        const auto close = qScopeGuard([menu] { menu->close(); });
        // The viewport in screen coordinates, as the menu's position is.
        const QRect view(box_->viewport()->mapToGlobal(QPoint()), box_->viewport()->size());
        QVERIFY2(view.contains(menu->pos()),
                 qPrintable(QStringLiteral("menu at %1,%2, box at %3,%4 %5x%6")
                                .arg(menu->pos().x())
                                .arg(menu->pos().y())
                                .arg(view.x())
                                .arg(view.y())
                                .arg(view.width())
                                .arg(view.height())));
        // When the caret is in view, being inside the box is not enough and the menu must open
        // right at the point asked for.
        if (!selectAll)
            QCOMPARE(menu->pos(), box_->mapToGlobal(caret));
    }

    // What the box shows as the window has it, each row checking the box on
    // its own.
    void showsAsTheWindowHasIt_data()
    {
        QTest::addColumn<int>("row");
        const auto rows = sights();
        // As with the scripts, a row carries only the index, and the test builds the list again to
        // find its check.
        for (std::size_t i = 0; i < rows.size(); ++i)
            QTest::newRow(rows[i].name) << static_cast<int>(i);
    }

    void showsAsTheWindowHasIt()
    {
        QFETCH(int, row);
        makeBoxes();
        // The check gets the test object, through which it reaches the pair of boxes just made.
        sights()[static_cast<std::size_t>(row)].check(*this);
    }

    void caretBlinksOnlyWithTheFocus()
    {
        makeBoxes();
        box_->setList(u"caret");
        const int flash = QGuiApplication::styleHints()->cursorFlashTime();
        // A platform can turn blinking off with a flash time of zero, and then there would be no
        // off phase to wait for.
        QVERIFY(flash >= 2);
        box_->setFocus();
        bool on = false, off = false;
        // The clock is not valid until the first pass starts it, so the loop always runs at least
        // once. It looks eight times in a flash period and goes on for two periods: for 1000 ms
        // that is every 125 ms over 2 seconds.
        for (QElapsedTimer clock; !clock.isValid() || clock.elapsed() < flash * 2;) {
            if (!clock.isValid())
                clock.start();
            QTest::qWait(flash / 8);
            (box_->caretShown() ? on : off) = true;
        }
        // Both phases must have been seen. A caret that is always on or always off would pass a
        // check that looked just once.
        QVERIFY(on && off);
        reference_->setFocus();
        // Eight waits of an eighth make about one whole period, long enough for a caret that still
        // blinked to show itself.
        for (int i = 0; i < 8; ++i) {
            QTest::qWait(flash / 8);
            QVERIFY(!box_->caretShown());
        }
        const QColor ink = box_->palette().color(QPalette::Text);
        // With no text left, the caret is the only thing that could put the text colour into the
        // view.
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
        // The lambda writes to a local variable, while the box lives on until cleanup(). The
        // connection has to be cut before that variable goes away.
        const auto forget = qScopeGuard([&] { QObject::disconnect(look); });
        // What the slot sees is the new text, already with '\n' for both CR LF and CR, so the
        // signal must come after the whole assignment is in place and not halfway through.
        box_->setList(u"1 list\r\n2 line\r3");
        QCOMPARE(changes.count(), 1);
        QCOMPARE(seen, QStringLiteral("1 list\n2 line\n3"));
        QCOMPARE(box_->caretPosition(), 0);
        QCOMPARE(box_->firstVisiblePosition(), 0);
        box_->setList(std::u16string());
        // The spy counts on from the first assignment, so 2 means one more signal for the emptied
        // text.
        QCOMPARE(changes.count(), 2);
        QVERIFY(box_->isEmpty());
    }

    // Where the box must differ from the reference, and why: each row says
    // why and checks the box on its own, in the window's exact geometry.
    void departsFromTheReference_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("why");
        const auto rows = departures();
        for (std::size_t i = 0; i < rows.size(); ++i)
            QTest::newRow(rows[i].name) << static_cast<int>(i) << QString::fromUtf8(rows[i].why);
    }

    void departsFromTheReference()
    {
        QFETCH(int, row);
        makeBoxes();
        // Replaces the margins that makeBoxes() gave for the comparison, which leave a pixel more
        // than the line.
        box_->fitOneLine();
        // The checks send keys and look at the caret, so the box needs the focus from the start.
        box_->setFocus();
        departures()[static_cast<std::size_t>(row)].check(*this);
    }

private:
    struct Departure
    {
        const char *name;
        const char *why;
        // Given the test object rather than capturing it, since the list is made in a static
        // method that has no object.
        std::function<void(ViewBoxTest &)> check;
    };
    static std::vector<Departure> departures();

    struct Sight
    {
        const char *name;
        // Takes the pair as makeBoxes() left it; a check that needs the view of exactly one line
        // calls fitOneLine() itself.
        std::function<void(ViewBoxTest &)> check;
    };
    static std::vector<Sight> sights();

    // Turns the wheel over the box alone, with no reference beside it, and unlike the wheel() step
    // can hold modifiers. Negative notches go towards the end of the text.
    void turnWheel(int notches, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        const QPointF at(50, 10);
        QWheelEvent event(at, box_->viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches),
                          Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
        QApplication::sendEvent(box_->viewport(), &event);
    }
};

// The starting text and steps of each compared script. Order within a script matters, as undo,
// paste and moves up and down depend on what the earlier steps left, so a step put in the middle
// changes what the later ones test.
std::vector<Script> ViewBoxTest::scripts()
{
    const QString sample = sampleText();
    const QString cyr = QString::fromStdU16String(cyrillic);
    // Fixed offsets are reckoned from the texts. After numberedWords(50) the long word covers 500
    // to 9499, so select(495, 0) puts the caret in the word just before it and select(5000, 0)
    // deep inside it. In the script across windows' edges select(4090, 5) marks the start of word
    // 409. Changing a count of words moves all of these.
    return {
        {"typing Latin and Cyrillic",
         QString(),
         {type(QStringLiteral("Ivanov ")), type(cyr), key(Qt::Key_Left),
          type(QStringLiteral("x"))}},
        {"Enter, Shift+Enter, Backspace, Delete",
         QStringLiteral("ab cd"),
         {key(Qt::Key_Right), key(Qt::Key_Return), key(Qt::Key_Return, Qt::ShiftModifier),
          key(Qt::Key_Backspace), key(Qt::Key_Backspace), key(Qt::Key_Delete),
          key(Qt::Key_End, Qt::ControlModifier), key(Qt::Key_Delete), key(Qt::Key_Backspace)}},
        {"Ctrl+Backspace and Ctrl+Delete",
         sample,
         {key(Qt::Key_Right, Qt::ControlModifier), key(Qt::Key_Right, Qt::ControlModifier),
          key(Qt::Key_Backspace, Qt::ControlModifier), key(Qt::Key_Delete, Qt::ControlModifier),
          key(Qt::Key_Delete, Qt::ControlModifier), key(Qt::Key_Z, Qt::ControlModifier)}},
        {"caret by character and word",
         sample,
         {key(Qt::Key_Right), key(Qt::Key_Right, Qt::ControlModifier),
          key(Qt::Key_Right, Qt::ControlModifier), key(Qt::Key_Left, Qt::ControlModifier),
          key(Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier), key(Qt::Key_Left),
          key(Qt::Key_Right, Qt::ShiftModifier), key(Qt::Key_Right)}},
        {"Up and Down keep x across wrapped lines",
         sample,
         {key(Qt::Key_Down), key(Qt::Key_Down), key(Qt::Key_End), key(Qt::Key_Down),
          key(Qt::Key_Down), key(Qt::Key_Down), key(Qt::Key_Down), key(Qt::Key_Up), key(Qt::Key_Up),
          key(Qt::Key_Down, Qt::ShiftModifier), key(Qt::Key_Up)}},
        {"Home and End of the visual line",
         sample,
         {key(Qt::Key_Down), key(Qt::Key_Down), key(Qt::Key_Down), key(Qt::Key_End),
          key(Qt::Key_End), key(Qt::Key_Home), key(Qt::Key_Down), key(Qt::Key_End),
          key(Qt::Key_Home, Qt::ShiftModifier), key(Qt::Key_End, Qt::ShiftModifier)}},
        {"Ctrl+Home, Ctrl+End and their selections",
         sample,
         {key(Qt::Key_End, Qt::ControlModifier),
          key(Qt::Key_Home, Qt::ControlModifier | Qt::ShiftModifier),
          key(Qt::Key_Home, Qt::ControlModifier),
          key(Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier)}},
        {"Shift+Up on the first line, Shift+Down on the last",
         sample,
         {key(Qt::Key_Right), key(Qt::Key_Up, Qt::ShiftModifier),
          key(Qt::Key_End, Qt::ControlModifier), key(Qt::Key_Left),
          key(Qt::Key_Down, Qt::ShiftModifier), key(Qt::Key_Up), key(Qt::Key_Up)}},
        {"Page Up and Page Down",
         sample,
         {key(Qt::Key_PageDown), key(Qt::Key_PageDown), key(Qt::Key_PageUp), key(Qt::Key_PageUp),
          key(Qt::Key_PageUp), key(Qt::Key_PageDown, Qt::ShiftModifier),
          key(Qt::Key_PageDown, Qt::ShiftModifier), key(Qt::Key_PageUp, Qt::ShiftModifier),
          key(Qt::Key_End, Qt::ControlModifier), key(Qt::Key_PageDown), key(Qt::Key_PageUp)}},
        {"click, drag and Shift+click",
         sample,
         {click({40, 10}), click({300, 20}, Qt::ShiftModifier), click({5, 5}),
          drag({20, 10}, {200, 12}), drag({250, 10}, {30, 10})}},
        {"double-click a word, triple-click the line",
         sample,
         {doubleClick({60, 12}), click({200, 12}, Qt::ShiftModifier), tripleClick({100, 12}),
          key(Qt::Key_Down), doubleClick({10, 12})}},
        {"wheel scrolls a line a notch",
         sample,
         {wheel(-1), wheel(-1), wheel(-2), wheel(1), wheel(3), wheel(1)}},
        {"select all, cut, paste",
         sample,
         {key(Qt::Key_A, Qt::ControlModifier), key(Qt::Key_X, Qt::ControlModifier),
          key(Qt::Key_V, Qt::ControlModifier), key(Qt::Key_V, Qt::ControlModifier),
          key(Qt::Key_Z, Qt::ControlModifier), key(Qt::Key_Z, Qt::ControlModifier),
          key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier)}},
        {"paste makes line breaks of every kind of break",
         QStringLiteral("ab"),
         {clipboard(QStringLiteral("one\r\ntwo\rthree\nfour\u2029five")), key(Qt::Key_Right),
          key(Qt::Key_V, Qt::ControlModifier), key(Qt::Key_Z, Qt::ControlModifier)}},
        {"copy leaves the text",
         sample,
         {key(Qt::Key_End, Qt::ShiftModifier), key(Qt::Key_C, Qt::ControlModifier),
          key(Qt::Key_End, Qt::ControlModifier), key(Qt::Key_V, Qt::ControlModifier)}},
        {"undo and redo merge typed runs",
         QStringLiteral("list"),
         {type(QStringLiteral("abc")), key(Qt::Key_Backspace), key(Qt::Key_Backspace),
          type(QStringLiteral("de f")), key(Qt::Key_Left), key(Qt::Key_Right),
          type(QStringLiteral("g")), key(Qt::Key_Return), type(QStringLiteral("h")),
          key(Qt::Key_Z, Qt::ControlModifier), key(Qt::Key_Z, Qt::ControlModifier),
          key(Qt::Key_Z, Qt::ControlModifier), key(Qt::Key_Z, Qt::ControlModifier),
          key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier),
          key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier),
          key(Qt::Key_Z, Qt::ControlModifier), key(Qt::Key_Z, Qt::ControlModifier),
          key(Qt::Key_Z, Qt::ControlModifier)}},
        {"typing over a selection",
         sample,
         {key(Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier), type(QStringLiteral("xy")),
          key(Qt::Key_Z, Qt::ControlModifier), key(Qt::Key_Z, Qt::ControlModifier)}},
        {"a selection set by find scrolls into view",
         sample,
         {select(200, 6), select(60, 3), select(0, 0), select(heldLength(sample) - 4, 4),
          select(90, 150), select(120, 0)}},
        {"assignment replaces everything, once",
         sample,
         {key(Qt::Key_End, Qt::ControlModifier), assign(QStringLiteral("new\r\nlist")),
          assign(QString()), key(Qt::Key_Z, Qt::ControlModifier)}},
        {"input method preedit and commit",
         QStringLiteral("ab"),
         {key(Qt::Key_Right), preedit(QStringLiteral("\u0438")),
          preedit(QStringLiteral("\u0438\u0432")),
          preedit(QString(), QStringLiteral("\u0418\u0432")), key(Qt::Key_Z, Qt::ControlModifier)}},
        {"drop of text from elsewhere",
         sample,
         {drop({100, 12}, QStringLiteral("dropped\ntext")), key(Qt::Key_Z, Qt::ControlModifier)}},
        {"a line of words longer than a window, across its windows' edges",
         numberedWords(3000) + QStringLiteral("\nnext line"),
         {select(4090, 5),
          key(Qt::Key_Up),
          key(Qt::Key_Up),
          key(Qt::Key_Down),
          key(Qt::Key_End),
          key(Qt::Key_Home),
          key(Qt::Key_Down),
          key(Qt::Key_Down),
          key(Qt::Key_PageDown),
          key(Qt::Key_PageUp),
          key(Qt::Key_PageUp),
          key(Qt::Key_Right, Qt::ControlModifier),
          key(Qt::Key_Left, Qt::ControlModifier),
          key(Qt::Key_Down, Qt::ShiftModifier),
          key(Qt::Key_Down, Qt::ShiftModifier),
          click({300, 12}),
          click({100, 12}, Qt::ShiftModifier),
          doubleClick({200, 12}),
          select(8170, 40),
          key(Qt::Key_Up),
          type(QStringLiteral("xyz ")),
          key(Qt::Key_Down),
          key(Qt::Key_Up),
          key(Qt::Key_Backspace),
          key(Qt::Key_Backspace),
          select(3900, 0),
          key(Qt::Key_Return),
          key(Qt::Key_Down),
          key(Qt::Key_Z, Qt::ControlModifier),
          select(20000, 9),
          key(Qt::Key_Home),
          key(Qt::Key_End),
          key(Qt::Key_End, Qt::ControlModifier),
          key(Qt::Key_Up),
          key(Qt::Key_Up),
          key(Qt::Key_PageUp),
          wheel(3),
          wheel(-1)}},
        {"Ctrl+Right and Ctrl+Left through a word longer than a window",
         numberedWords(50) + QString(9000, QLatin1Char('y')) + QStringLiteral(" after-it ") +
             numberedWords(50),
         {select(495, 0), key(Qt::Key_Right, Qt::ControlModifier),
          key(Qt::Key_Right, Qt::ControlModifier), key(Qt::Key_Right, Qt::ControlModifier),
          key(Qt::Key_Right, Qt::ControlModifier), key(Qt::Key_Left, Qt::ControlModifier),
          key(Qt::Key_Left, Qt::ControlModifier), key(Qt::Key_Left, Qt::ControlModifier),
          key(Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier), select(5000, 0),
          key(Qt::Key_Left, Qt::ControlModifier), key(Qt::Key_Right, Qt::ControlModifier),
          key(Qt::Key_Delete, Qt::ControlModifier), key(Qt::Key_Left, Qt::ControlModifier),
          key(Qt::Key_Backspace, Qt::ControlModifier)}},
        {"Tab moves the focus, it never types",
         QStringLiteral("ab"),
         {key(Qt::Key_Tab), key(Qt::Key_Backtab)}},
    };
}

// Each check starts from a fresh pair and uses the reference mainly as another widget to take the
// focus.
std::vector<ViewBoxTest::Sight> ViewBoxTest::sights()
{
    return {
        {"the box fits one line",
         [](ViewBoxTest &test) {
             // One whole line of its font inside its frame, and nothing of the
             // next: an empty first line over a line full of ink.
             rv::ViewBox &box = *test.box_;
             // From here the view is as tall as one line, with no pixel over.
             box.fitOneLine();
             QCOMPARE(box.viewport()->height(), box.lineHeight());
             QVERIFY(box.viewport()->geometry().top() >= box.frameWidth());
             QVERIFY(box.viewport()->geometry().bottom() < box.height() - box.frameWidth());
             box.setList(u"\n\u2588\u2588\u2588\u2588\u2588\u2588\u2588\u2588\u2588\u2588"
                         u"\u2588\u2588\nthird\nfourth");
             // Takes the caret out of the picture, which would otherwise be drawn on the empty
             // line in the same colour as the text.
             test.reference_->setFocus();
             const QColor ink = box.palette().color(QPalette::Text);
             // The top line is empty, so any ink found would be the row of full blocks below it,
             // reaching into the view.
             QCOMPARE(pixelsIn(box.viewport(), {ink}), 0);
             // Position 1 is just after the first line break, where the line of blocks starts.
             // Finding ink now also shows that the count of none above was not for want of
             // anything to draw.
             box.setSelection(1, 0);
             QCOMPARE(box.firstVisiblePosition(), 1);
             QVERIFY(pixelsIn(box.viewport(), {ink}) > 0);
             // Each line the caret goes to shows whole at the top, the caret
             // in view.
             box.setFocus();
             // The four lines start at 0, 1, 14 and 20: an empty one, twelve blocks, "third" and
             // "fourth".
             for (int number = 0; number < 4; ++number) {
                 box.setSelection(box.store().lineStart(number), 0);
                 QCOMPARE(box.firstVisiblePosition(), box.store().lineStart(number));
                 const QRect caret = box.caretRect();
                 QVERIFY(caret.top() >= 0);
                 QVERIFY(caret.bottom() < box.viewport()->height());
             }
         }},
        {"selection hidden while unfocused",
         [](ViewBoxTest &test) {
             // Neither highlight, an active window's or an inactive one's,
             // shows while the focus is elsewhere; the selection is kept.
             rv::ViewBox &box = *test.box_;
             box.setList(u"a selected line");
             // Selects the eight letters of "selected".
             box.setSelection(2, 8);
             // Both colours are looked for each time, as which of the two is drawn depends on the
             // window's state and not on the box alone.
             const QColor active = box.palette().color(QPalette::Active, QPalette::Highlight);
             const QColor inactive = box.palette().color(QPalette::Inactive, QPalette::Highlight);
             test.reference_->setFocus();
             QCOMPARE(pixelsIn(box.viewport(), {active, inactive}), 0);
             QCOMPARE(box.selectionLength(), 8); // hidden, not lost
             box.setFocus();
             // Proves that the highlight is drawn and can be found when the box has the focus.
             // Without it the checks for none would pass for a box that never draws one.
             QVERIFY(pixelsIn(box.viewport(), {active, inactive}) > 0);
             test.reference_->setFocus();
             QCOMPARE(pixelsIn(box.viewport(), {active, inactive}), 0);
             box.setFocus();
             // The same again for a selection of the whole text, which reaches to the end of the
             // line.
             box.selectAll();
             QVERIFY(pixelsIn(box.viewport(), {active, inactive}) > 0);
             test.reference_->setFocus();
             QCOMPARE(pixelsIn(box.viewport(), {active, inactive}), 0);
             QVERIFY(box.hasSelection());
         }},
    };
}

// Every row gives the reason for the difference along with a check of it. A behaviour that departs
// on purpose belongs here, since the scripts and random steps would report it as a failure.
std::vector<ViewBoxTest::Departure> ViewBoxTest::departures()
{
    return {
        {"the wheel in a box one line tall",
         "the reference keeps a pixel for its cursor, so in a view exactly one line tall its page "
         "is no line and the wheel does not scroll it; the box scrolls a line a notch, at most a "
         "page, and not past the last line",
         [](ViewBoxTest &test) {
             rv::ViewBox &box = *test.box_;
             // The lines start at 0, 4, 8 and 14, which are the numbers expected below.
             box.setList(u"one\ntwo\nthree\nfour");
             test.turnWheel(-1);
             QCOMPARE(box.firstVisiblePosition(), 4);
             // Three notches are held to one page, and a page here is a single line, so the view
             // goes from 4 to 8 and not to the last line.
             test.turnWheel(-3);
             QCOMPARE(box.firstVisiblePosition(), 8);
             // The first turn reaches the last line, at 14, and the second must leave it there.
             test.turnWheel(-1);
             test.turnWheel(-1);
             QCOMPARE(box.firstVisiblePosition(), 14);
             // Going up is held to a page as well: two notches move one line back, from 14 to 8.
             test.turnWheel(2);
             QCOMPARE(box.firstVisiblePosition(), 8);
             // The wheel moves the view and not the caret, which is still where the assignment put
             // it.
             QCOMPARE(box.caretPosition(), 0);
         }},
        {"Ctrl with the wheel",
         "the reference zooms its font, which would break the box's fit of one line; the box "
         "neither zooms nor scrolls",
         [](ViewBoxTest &test) {
             rv::ViewBox &box = *test.box_;
             box.setList(u"one\ntwo");
             // Compared as a whole font, so a change of size or of anything else would show.
             const QFont before = box.font();
             test.turnWheel(-1, Qt::ControlModifier);
             QCOMPARE(box.font(), before);
             QCOMPARE(box.firstVisiblePosition(), 0);
         }},
        {"Page Up from the second line of a wrapped line",
         "the reference jumps to the line before the wrapped one, skipping the wrapped line's "
         "first visual line; the box goes up the page it shows, one visual line",
         [](ViewBoxTest &test) {
             rv::ViewBox &box = *test.box_;
             box.setList(sampleText().toStdU16String());
             for (int i = 0; i < 3; ++i)
                 QTest::keyClick(&box, Qt::Key_PageDown);
             // After three pages the top is a later row of a wrapped line, which the check of
             // lineOf() below relies on.
             const Position second = box.firstVisiblePosition();
             QTest::keyClick(&box, Qt::Key_PageUp);
             const Position first = box.firstVisiblePosition();
             QVERIFY(first < second);
             // lineOf() gives the line of the text, not the visual one. The same line for two
             // different positions shows that Page Up stopped at an earlier row of the same
             // wrapped line.
             QCOMPARE(box.store().lineOf(first), box.store().lineOf(second));
             // Page Up takes the caret along, to the start of the row now in view.
             QCOMPARE(box.caretPosition(), first);
         }},
        {"an edit that shortens the text",
         "the reference can keep its top at a line that is gone and show nothing until it "
         "scrolls (the random run counts it); the box shows the caret's line",
         [](ViewBoxTest &test) {
             rv::ViewBox &box = *test.box_;
             box.setList(u"ab cd");
             // The caret goes to 1. Enter makes "a", a break and "b cd" with the caret at 2,
             // Shift+Enter adds another break and moves it to 3, and Backspace takes that one
             // away. The caret is back at 2, the start of the second line, and that line must be
             // in view.
             QTest::keyClick(&box, Qt::Key_Right);
             QTest::keyClick(&box, Qt::Key_Return);
             QTest::keyClick(&box, Qt::Key_Return, Qt::ShiftModifier);
             QTest::keyClick(&box, Qt::Key_Backspace);
             QCOMPARE(box.caretPosition(), 2);
             QCOMPARE(box.firstVisiblePosition(), 2);
         }},
        {"Enter after a double click",
         "the reference reports that one edit twice; the box reports every change once",
         [](ViewBoxTest &test) {
             rv::ViewBox &box = *test.box_;
             box.setList(u"one two");
             // Made after the assignment, whose own signal is therefore not in the count.
             QSignalSpy changes(&box, &rv::ViewBox::textChanged);
             pressAndRelease(box.viewport(), {30, 12}, Qt::NoModifier);
             pressAndRelease(box.viewport(), {30, 12}, Qt::NoModifier, QEvent::MouseButtonDblClick);
             QTest::keyClick(&box, Qt::Key_Return);
             QCOMPARE(changes.count(), 1);
         }},
        {"what a copy puts on the clipboard",
         "the reference adds HTML and OpenDocument forms of plain text; the box has no formatting "
         "to carry and puts the text alone, line separators as line breaks, no-break spaces as "
         "spaces, as the reference's plain form has them",
         [](ViewBoxTest &test) {
             rv::ViewBox &box = *test.box_;
             // The text has one character of each kind that a copy changes, a no-break space and a
             // line separator, along with an ordinary break that it keeps.
             box.setList(u"1 Ivanov\u00A0I.\u2028x\n2");
             box.selectAll();
             box.copy();
             const QMimeData *data = QGuiApplication::clipboard()->mimeData();
             // The whole list of formats is compared, so one more form beside the plain text would
             // fail.
             QCOMPARE(data->formats(), QStringList{QStringLiteral("text/plain")});
             QCOMPARE(data->text(), QStringLiteral("1 Ivanov I.\nx\n2"));
         }},
        {"a fresh box has nothing to undo",
         "the reference records its zero document margin as an undo step, so a fresh box "
         "offers Undo; the box offers it once there is an edit",
         [](ViewBoxTest &test) {
             rv::ViewBox &box = *test.box_;
             // Asked before anything is assigned or typed, on a box that has only been made and
             // shown.
             QVERIFY(!box.store().canUndo());
             QTest::keyClick(&box, Qt::Key_A);
             QVERIFY(box.store().canUndo());
         }},
        {"the accessible value",
         "the reference gives assistive tools the whole text as its value, a copy of the list at "
         "every ask; the box gives the line in view, and the text interface for the rest",
         [](ViewBoxTest &test) {
             rv::ViewBox &box = *test.box_;
             box.setList(u"1 first line\n2 second line");
             QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(&box);
             QCOMPARE(accessible->text(QAccessible::Value), QStringLiteral("1 first line"));
             // The first line has 12 units and a break, so the second starts at 13 and position 15
             // is in its "second". The selection scrolls that line into view, and the value
             // changes with it.
             box.setSelection(15, 2);
             QCOMPARE(accessible->text(QAccessible::Value), QStringLiteral("2 second line"));
             box.setAccessibleName(QStringLiteral("list"));
             // The name is set by the window and stays separate from the value, which goes on
             // following the view.
             QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("list"));
         }},
    };
}

QTEST_MAIN(ViewBoxTest)
#include "viewbox_test.moc"
