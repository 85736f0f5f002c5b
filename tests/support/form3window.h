// A fresh window on a drive C: of its own for the window's Qt Tests: its
// base written, its buttons pressed as a user presses them, the boxes they
// open, and what the window shows.
#pragma once

#include "form3.h"

#include "basewriter.h"
#include "boxwatcher.h"
#include "pixels.h"
#include "ratingview/config.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <string_view>

namespace rv::fixture {

// The pixels of `widget` in a highlight colour, that of an active window or
// of an inactive one: a selection shown.
inline int highlightedPixels(QWidget *widget)
{
    return pixelsIn(widget, {widget->palette().color(QPalette::Active, QPalette::Highlight),
                             widget->palette().color(QPalette::Inactive, QPalette::Highlight)});
}

inline int highlightedPixels(QAbstractScrollArea *box)
{
    return highlightedPixels(box->viewport());
}

// What the viewing box shows selected, the line its caret is on and the line
// it shows at its top.
inline QString selectedText(const rv::ViewBox &box)
{
    return box.text(box.selectionStart(), box.selectionStart() + box.selectionLength());
}

inline int caretLine(const rv::ViewBox &box)
{
    return static_cast<int>(box.store().lineOf(box.caretPosition()));
}

inline int topLine(const rv::Form3 &form)
{
    return static_cast<int>(form.all->store().lineOf(form.all->firstVisiblePosition()));
}

// The window and its drive C:, opened by a test class's init() and closed by
// its cleanup().
class Form3Window
{
protected:
    static constexpr int key = rv::builtInKey; // the key the window reads with

    std::unique_ptr<QTemporaryDir> driveC_;
    std::unique_ptr<ScopedDriveC> driveCSetting_;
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

    // A fresh window, active, on a drive C: of its own with nothing on it.
    void openWindow()
    {
        driveC_ = std::make_unique<QTemporaryDir>();
        QVERIFY(driveC_->isValid());
        driveCSetting_ = std::make_unique<ScopedDriveC>();
        driveCSetting_->set(driveC_->path().toLocal8Bit().constData());
        form_ = std::make_unique<rv::Form3>();
        form_->show();
        QApplication::setActiveWindow(form_.get());
        QVERIFY(QTest::qWaitForWindowActive(form_.get()));
    }

    void closeWindow()
    {
        form_.reset();
        driveCSetting_.reset();
        driveC_.reset();
    }
};

} // namespace rv::fixture
