// Steps of input as a desktop delivers it (keys, typing, clicks, drags, the
// wheel, an input method, a drop) and of the window's own calls (assign,
// select), each run alike on the viewing box and on its reference, for the
// box's tests.
#pragma once

#include <QAbstractScrollArea>
#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QKeySequence>
#include <QMimeData>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QString>
#include <QTest>
#include <QWheelEvent>

#include <functional>
#include <memory>

namespace rv::fixture {

// One side of the comparison: the widget and how the window assigns its text
// and sets its selection.
struct Side
{
    QAbstractScrollArea *widget = nullptr;
    std::function<void(const QString &)> assign;
    std::function<void(int, int)> select;
    std::function<int()> caret;
    std::function<int()> anchor;
    std::function<int()> firstVisible;
    std::function<QString()> text;
    std::unique_ptr<QSignalSpy> changes; // of its text
};

// A step as the log names it, and what it does to one side.
struct Step
{
    QString name;
    std::function<void(Side &)> run;
};

// A press and a release of `key` sent to `widget`, as a desktop sends them.
inline void sendKey(QWidget *widget, int key, Qt::KeyboardModifiers modifiers, const QString &text)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(widget, &release);
}

// The key `key` pressed with `modifiers`.
inline Step key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    const QString name = QKeySequence(QKeyCombination(modifiers, Qt::Key(key))).toString();
    return {name, [=](Side &side) { QTest::keyClick(side.widget, Qt::Key(key), modifiers); }};
}

// `text` typed, a key a unit.
inline Step type(const QString &text)
{
    return {QStringLiteral("type ") + text, [=](Side &side) {
                for (const QChar unit : text) {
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
inline void sendMouse(QWidget *viewport, QEvent::Type type, QPoint at, Qt::MouseButtons buttons,
                      Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                      Qt::MouseButton button = Qt::LeftButton)
{
    QMouseEvent event(type, QPointF(at), viewport->mapToGlobal(QPointF(at)),
                      type == QEvent::MouseMove ? Qt::NoButton : button, buttons, modifiers);
    QApplication::sendEvent(viewport, &event);
}

// A press of `button` at `at` (or its double-click press) and its release.
inline void pressAndRelease(QWidget *viewport, QPoint at, Qt::KeyboardModifiers modifiers,
                            QEvent::Type press = QEvent::MouseButtonPress,
                            Qt::MouseButton button = Qt::LeftButton)
{
    sendMouse(viewport, press, at, button, modifiers, button);
    sendMouse(viewport, QEvent::MouseButtonRelease, at, Qt::NoButton, modifiers, button);
}

// A click at `at` in the viewport, with `modifiers` held.
inline Step click(QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    const QString shift = modifiers & Qt::ShiftModifier ? QStringLiteral("Shift+") : QString();
    return {shift + QStringLiteral("click %1,%2").arg(at.x()).arg(at.y()),
            [=](Side &side) { pressAndRelease(side.widget->viewport(), at, modifiers); }};
}

// A double click at `at`: it selects a word.
inline Step doubleClick(QPoint at)
{
    return {QStringLiteral("double-click %1,%2").arg(at.x()).arg(at.y()), [=](Side &side) {
                pressAndRelease(side.widget->viewport(), at, Qt::NoModifier);
                pressAndRelease(side.widget->viewport(), at, Qt::NoModifier,
                                QEvent::MouseButtonDblClick);
            }};
}

// A triple click at `at`: it selects a line.
inline Step tripleClick(QPoint at)
{
    return {QStringLiteral("triple-click %1,%2").arg(at.x()).arg(at.y()), [=](Side &side) {
                pressAndRelease(side.widget->viewport(), at, Qt::NoModifier);
                pressAndRelease(side.widget->viewport(), at, Qt::NoModifier,
                                QEvent::MouseButtonDblClick);
                pressAndRelease(side.widget->viewport(), at, Qt::NoModifier);
            }};
}

// A press at `from`, moves half way and on to `to`, and a release there.
inline Step drag(QPoint from, QPoint to, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    return {
        QStringLiteral("drag %1,%2 to %3,%4").arg(from.x()).arg(from.y()).arg(to.x()).arg(to.y()),
        [=](Side &side) {
            QWidget *viewport = side.widget->viewport();
            sendMouse(viewport, QEvent::MouseButtonPress, from, Qt::LeftButton, modifiers);
            sendMouse(viewport, QEvent::MouseMove, (from + to) / 2, Qt::LeftButton, modifiers);
            sendMouse(viewport, QEvent::MouseMove, to, Qt::LeftButton, modifiers);
            sendMouse(viewport, QEvent::MouseButtonRelease, to, Qt::NoButton, modifiers);
        }};
}

// The wheel turned `notches` notches (negative: down, towards the end).
inline Step wheel(int notches)
{
    return {QStringLiteral("wheel %1").arg(notches), [=](Side &side) {
                QWidget *viewport = side.widget->viewport();
                const QPointF at(100, 10);
                QWheelEvent event(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches),
                                  Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
                QApplication::sendEvent(viewport, &event);
            }};
}

// The whole text assigned, as the window assigns an opened list.
inline Step assign(const QString &text)
{
    return {QStringLiteral("assign %1 units").arg(text.size()),
            [=](Side &side) { side.assign(text); }};
}

// A selection set, as the window's find sets one.
inline Step select(int start, int length)
{
    return {QStringLiteral("select %1+%2").arg(start).arg(length),
            [=](Side &side) { side.select(start, length); }};
}

// `text` put on the clipboard, for a later paste.
inline Step clipboard(const QString &text)
{
    return {QStringLiteral("clipboard ") + text,
            [=](Side &) { QGuiApplication::clipboard()->setText(text); }};
}

// An input method's event: `composing` shown, `commit` put in.
inline Step preedit(const QString &composing, const QString &commit = {})
{
    return {QStringLiteral("input method %1 | %2").arg(composing, commit), [=](Side &side) {
                QInputMethodEvent event(composing, {});
                event.setCommitString(commit);
                QApplication::sendEvent(side.widget, &event);
            }};
}

// `text` dragged in from elsewhere and dropped at `at`.
inline Step drop(QPoint at, const QString &text)
{
    return {QStringLiteral("drop %1 at %2,%3").arg(text).arg(at.x()).arg(at.y()), [=](Side &side) {
                QMimeData data;
                data.setText(text);
                QWidget *viewport = side.widget->viewport();
                QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(viewport, &enter);
                QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(viewport, &move);
                QDropEvent event(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(viewport, &event);
            }};
}

} // namespace rv::fixture
