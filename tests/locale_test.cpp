// The window under a Russian desktop session's locale: Qt's own texts speak
// Russian, the window's own stay as they are.
#include "form3.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

// The texts of a context menu's actions, each without its shortcut.
QStringList texts(QMenu *menu)
{
    // createStandardContextMenu() leaves the menu to its caller; it is deleted on return, when the
    // result already holds its own copies of the texts.
    const std::unique_ptr<QMenu> owned(menu);
    QStringList result;
    // Separators are actions as well and give empty strings, so their places are compared too.
    for (const QAction *action : menu->actions())
        result << action->text().section(QLatin1Char('\t'), 0, 0);
    return result;
}

} // namespace

// Both tests build their own Form3 under the environment main() has set: one reads the menus Qt
// makes for the text boxes, the other the captions and the message box that must not follow the
// locale.
class LocaleTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs once, after main() has made the application and before any form is built.
    void initTestCase() { rv::setUpApplication(); }

    void textBoxMenusSpeakTheUsersLanguage()
    {
        rv::Form3 form;
        form.show();
        // In menu order: undo, redo, separator, cut, copy, paste, delete, separator, select all.
        // The & marks the access key and is part of the text compared.
        const QStringList russian = {
            QStringLiteral("&\u041E\u0442\u043C\u0435\u043D\u0438\u0442\u044C "
                           "\u0434\u0435\u0439\u0441\u0442\u0432\u0438\u0435"),
            QStringLiteral("&\u041F\u043E\u0432\u0442\u043E\u0440\u0438\u0442\u044C "
                           "\u0434\u0435\u0439\u0441\u0442\u0432\u0438\u0435"),
            QString(),
            QStringLiteral("&\u0412\u044B\u0440\u0435\u0437\u0430\u0442\u044C"),
            QStringLiteral("&\u041A\u043E\u043F\u0438\u0440\u043E\u0432\u0430\u0442\u044C"),
            QStringLiteral("\u0412&\u0441\u0442\u0430\u0432\u0438\u0442\u044C"),
            QStringLiteral("\u0423\u0434\u0430\u043B\u0438\u0442\u044C"),
            QString(),
            QStringLiteral("\u0412\u044B\u0434\u0435\u043B\u0438\u0442\u044C \u0432\u0441\u0451"),
        };
        QCOMPARE(texts(form.ts->createStandardContextMenu()), russian);
        QCOMPARE(texts(form.all->createStandardContextMenu()), russian);
    }

    void windowsOwnTextsStay()
    {
        rv::Form3 form;
        form.show();
        QStringList captions;
        for (const char *name :
             {"Label1", "Label5", "Label2", "Label3", "Label4", "Label6", "Label7", "Label8"})
            captions << form.findChild<QLabel *>(QString::fromLatin1(name))->text();
        for (QPushButton *button : {form.p, form.p2, form.Command1})
            captions << button->text();
        QCOMPARE(captions, QStringList({QStringLiteral("Number"), QStringLiteral("ID"),
                                        QStringLiteral("Name1"), QStringLiteral("Name2"),
                                        QStringLiteral("Elo"), QStringLiteral("Fed"),
                                        QStringLiteral("Status"), QStringLiteral("Games"),
                                        QStringLiteral("Open base"), QStringLiteral("Searsh"),
                                        QStringLiteral("Exit")}));

        // " Not found", from an empty list.
        QString title;
        QString text;
        // The message box is modal, so the click on p2 does not return until it is closed. The
        // timer, running in the box's own event loop, reads and closes it, and must be started
        // before the click.
        QTimer poll;
        connect(&poll, &QTimer::timeout, [&] {
            // Until the box is up the cast gives null and the tick does nothing; the next follows
            // 5 ms later.
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                title = box->windowTitle();
                text = box->text();
                box->button(QMessageBox::Ok)->click();
            }
        });
        poll.start(5);
        form.ts->setText(QStringLiteral("a"));
        QTest::mouseClick(form.p2, Qt::LeftButton);
        // Both strings are still empty here if no box appeared, which fails the test.
        QCOMPARE(title, QStringLiteral("Rating list"));
        QCOMPARE(text, QStringLiteral(" Not found"));
    }
};

// Written out because QTEST_MAIN would make the application with no chance to set the environment
// first.
int main(int argc, char *argv[])
{
    // The locale as a Russian session sets it, before the application reads
    // it; nothing of the caller's own.
    qputenv("LANG", "ru_RU.UTF-8");
    // Each of these would take precedence over LANG when the language of messages is chosen.
    for (const char *name : {"LC_ALL", "LC_MESSAGES", "LANGUAGE"})
        qunsetenv(name);
    QApplication application(argc, argv);
    LocaleTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "locale_test.moc"
