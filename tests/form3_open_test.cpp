// "Open base": the list it shows and how it greys itself, the focus after
// it, a second open, the sample base, and each error of the base shown in
// its box with nothing changed.

#include "form3.h"

#include "ratingview/base/reader.h"
#include "support/form3window.h"

#include <QApplication>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include <string_view>

using rv::fixture::topLine;

class Form3OpenTest : public QObject, private rv::fixture::Form3Window
{
    Q_OBJECT

private slots:
    void initTestCase() { rv::setUpApplication(); }
    void init() { openWindow(); }
    void cleanup() { closeWindow(); }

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
};

QTEST_MAIN(Form3OpenTest)
#include "form3_open_test.moc"
