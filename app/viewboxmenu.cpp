// The viewing box's context menu.

#include "viewbox.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QMenu>
#include <QMimeData>

namespace rv {

namespace {

// Adds the platform's shortcut to a menu text, for display only: the key itself is handled in
// keyPress. The text comes back unchanged when the application hides shortcuts in context menus or
// the platform has no binding.
QString withShortcut(const QString &text, QKeySequence::StandardKey key)
{
    if (QCoreApplication::testAttribute(Qt::AA_DontShowShortcutsInContextMenus))
        return text;
    const QKeySequence sequence(key);
    if (sequence.isEmpty())
        return text;
    // QMenu shows what follows a tab in its shortcut column.
    return text + QLatin1Char('\t') + sequence.toString(QKeySequence::NativeText);
}

} // namespace

// Builds a new menu on each call, with actions enabled by the state at that moment. The box is its
// parent, but a caller that opens menus repeatedly has to delete each one, as contextMenuEvent
// does.
QMenu *ViewBox::createStandardContextMenu()
{
    // The actions, texts and translations of Qt's own text boxes.
    const auto tr = [](const char *text) {
        // Translations are looked up by this context and the exact source text, so changing a
        // text, even its ampersand, loses its translation.
        return QCoreApplication::translate("QWidgetTextControl", text);
    };
    auto *menu = new QMenu(this);
    // One name serves as the object name and the theme icon; without such an icon the action shows
    // text only.
    const auto add = [&](const QString &text, const char *name, bool enabled, auto slot) {
        QAction *action = menu->addAction(text, this, slot);
        action->setEnabled(enabled);
        action->setObjectName(QString::fromLatin1(name));
        const QIcon icon = QIcon::fromTheme(QString::fromLatin1(name));
        if (!icon.isNull())
            action->setIcon(icon);
        return action;
    };
    add(withShortcut(tr("&Undo"), QKeySequence::Undo), "edit-undo", store_.canUndo(),
        &ViewBox::undo);
    add(withShortcut(tr("&Redo"), QKeySequence::Redo), "edit-redo", store_.canRedo(),
        &ViewBox::redo);
    menu->addSeparator();
    add(withShortcut(tr("Cu&t"), QKeySequence::Cut), "edit-cut", hasSelection(), &ViewBox::cut);
    add(withShortcut(tr("&Copy"), QKeySequence::Copy), "edit-copy", hasSelection(), &ViewBox::copy);
    const QMimeData *clipboard = QGuiApplication::clipboard()->mimeData();
    add(withShortcut(tr("&Paste"), QKeySequence::Paste), "edit-paste",
        clipboard && clipboard->hasText(), &ViewBox::paste);
    add(tr("Delete"), "edit-delete", hasSelection(), &ViewBox::deleteSelection);
    menu->addSeparator();
    add(withShortcut(tr("Select All"), QKeySequence::SelectAll), "select-all", !store_.empty(),
        &ViewBox::selectAll);
    return menu;
}

void ViewBox::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = createStandardContextMenu();
    // popup() returns while the menu is still open, so the menu has to delete itself when it
    // closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // From the keyboard the menu comes at the caret; a caret scrolled out of
    // view would put it away from the box, so it opens at the box's middle.
    QPoint at = event->globalPos();
    if (event->reason() == QContextMenuEvent::Keyboard &&
        !viewport()->rect().contains(viewport()->mapFromGlobal(at)))
        at = viewport()->mapToGlobal(viewport()->rect().center());
    menu->popup(at);
}

} // namespace rv
