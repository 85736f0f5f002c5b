/*
 * Holds rv::describeError to the exact text it gives for errors of two sorts: rv::BaseError values
 * built by hand, with no base read from disk, and std::system_error values thrown by a real
 * rv::TextStore. Qt Test calls initTestCase once, before the tests, to build a Windows-1251 locale
 * in a temporary folder, and cleanup after each test or data row. The system's own description of
 * an error follows the process-wide locale, so a test sets LC_ALL before it asks for a text.
 * Functions ending in _data fill the table of rows that the test of the same name then fetches
 * column by column.
 */
#include "report.h"

#include "ratingview/base/reader.h"
#include "ratingview/text/store.h"

#include <QDir>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <new>
#include <system_error>
#include <utility>

// Lets the type be a column of a test table: addColumn and QFETCH carry values by their Qt
// meta-type.
Q_DECLARE_METATYPE(rv::DriveCSearch)

// The text of the error box, as the window shows it for each error.
class ReportTest : public QObject
{
    Q_OBJECT

private slots:
    // A failed check here makes Qt Test skip the tests that follow, so none runs without the
    // locale.
    void initTestCase()
    {
        QVERIFY(locales_.isValid());
        // The Windows-1251 locale of a Russian Windows, built for this test.
        const QString command = QStringLiteral("localedef -i ru_RU -f CP1251 '%1' >/dev/null 2>&1")
                                    .arg(locales_.filePath(QStringLiteral("ru_RU.CP1251")));
        // The command's own output is discarded, so its exit status is the one sign of failure and
        // the message has to name the likely cause.
        QVERIFY2(std::system(command.toLocal8Bit().constData()) == 0,
                 "localedef could not build ru_RU.CP1251 (package locales)");
        // The C library looks for locales by name in the folder LOCPATH gives, so this must be set
        // before a test asks setlocale for ru_RU.CP1251.
        qputenv("LOCPATH", QFile::encodeName(locales_.path()));
    }
    // The locale belongs to the whole process; without this a row that chose Windows-1251 would
    // leave it in force for the next one, even after a failed check.
    void cleanup() { std::setlocale(LC_ALL, "C.UTF-8"); }

    void descriptionInTheLocalesCharacterSet_data()
    {
        QTest::addColumn<QByteArray>("locale");
        QTest::addColumn<QString>("first");
        QTest::newRow("UTF-8") << QByteArray("C.UTF-8")
                               << QStringLiteral("Error 2: No such file or directory");
        QTest::newRow("Windows-1251, Russian")
            << QByteArray("ru_RU.CP1251")
            << QStringLiteral("Error 2: \u041D\u0435\u0442 \u0442\u0430\u043A\u043E\u0433\u043E "
                              "\u0444\u0430\u0439\u043B\u0430 \u0438\u043B\u0438 "
                              "\u043A\u0430\u0442\u0430\u043B\u043E\u0433\u0430");
    }
    void descriptionInTheLocalesCharacterSet()
    {
        QFETCH(QByteArray, locale);
        QFETCH(QString, first);
        // setlocale returns null for a locale it can't load, which fails the row here instead of
        // comparing a text in the wrong language.
        QVERIFY(std::setlocale(LC_ALL, locale.constData()));
        const rv::BaseError error(std::make_error_code(std::errc::no_such_file_or_directory),
                                  rv::firstBaseFile, "/mnt/c/Varnoquist/loz.lxz", {});
        const QString text = rv::describeError(error);
        QCOMPARE(text.section(QLatin1Char('\n'), 0, 0), first);
        // Bytes of Windows-1251 read as UTF-8 would leave replacement characters: the Russian text
        // starts with 0xCD 0xE5, and 0xE5 can't continue the sequence 0xCD opens.
        QVERIFY2(!text.contains(QChar::ReplacementCharacter), qPrintable(text));
    }

    void whatIsThereInsteadOfAFile_data()
    {
        // The kind travels as an int, which Qt already knows as a meta-type, and is cast back when
        // the error is built.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("lines");
        QTest::newRow("named pipe")
            << int(rv::FileKind::Fifo)
            << QStringLiteral("Error 95: Operation not supported\nFile: C:\\Varnoquist\\loz.lxz\n"
                              "Looked for at: /b/Varnoquist/loz.lxz\nWhat is there is a named pipe "
                              "(FIFO), not a file: the base is read from plain text files only.");
        QTest::newRow("character device")
            << int(rv::FileKind::CharacterDevice)
            << QStringLiteral("Error 95: Operation not supported\nFile: C:\\Varnoquist\\loz.lxz\n"
                              "Looked for at: /b/Varnoquist/loz.lxz\nWhat is there is a character "
                              "device, not a file: the base is read from plain text files only.");
    }
    void whatIsThereInsteadOfAFile()
    {
        QFETCH(int, kind);
        QFETCH(QString, lines);
        QVERIFY(std::setlocale(LC_ALL, "C.UTF-8"));
        const rv::BaseError error(std::make_error_code(std::errc::not_supported), rv::firstBaseFile,
                                  "/b/Varnoquist/loz.lxz", {}, static_cast<rv::FileKind>(kind));
        QCOMPARE(rv::describeError(error), lines);
    }

    // An edit past the limit of the text the user added gives its own
    // number and description, not those of memory running out, and says in
    // the user's words what was not done.
    void editPastTheAddedTextsLimit()
    {
        QVERIFY(std::setlocale(LC_ALL, "C.UTF-8"));
        rv::TextStore store(4);
        // The adopted list has 12 characters and is accepted under a limit of 4, so the limit
        // counts added text, not the list itself.
        store.adopt(u"Ivanov 2500\n");
        try {
            // Six characters against a limit of 4, so the edit must throw.
            store.replace(0, 0, u"Petrov");
            QFAIL("the edit passed the limit");
        } catch (const std::system_error &error) {
            QCOMPARE(rv::describeError(error),
                     QStringLiteral("Error 75: Value too large for defined data type\n"
                                    "The edit was not made: the text typed and pasted into the "
                                    "list, with what undo keeps of it, would pass the 4 "
                                    "characters the viewing box can hold."));
        }
    }

    // A list longer than the viewing box can address is not shown, and the
    // box says so. Its codes are room never written, so the list costs
    // address space, not memory.
    void listPastTheBoxsLimit()
    {
        QVERIFY(std::setlocale(LC_ALL, "C.UTF-8"));
        rv::ListText list;
        try {
            // 2^32 is 4294967296, one more than the box can hold. The shift is done in std::size_t
            // because it would overflow an int.
            list.codes.extend(std::size_t{1} << 32);
        } catch (const std::bad_alloc &) {
            // Failing to reserve the room says nothing about the limit under test, so the test is
            // skipped, not failed.
            QSKIP("no address space for a list of 4 GiB");
        }
        rv::TextStore store;
        try {
            store.adopt(std::move(list));
            QFAIL("a list past the limit was adopted");
        } catch (const std::system_error &error) {
            QCOMPARE(rv::describeError(error),
                     QStringLiteral("Error 75: Value too large for defined data type\n"
                                    "The list was not shown: it has more than the 4294967295 "
                                    "characters the viewing box can hold."));
        }
    }

    // A missing file names where drive C: was looked for: every place, in
    // order, where the first file is at none; else the one it was read from.
    void missingFileSaysWhereDriveCWasLookedFor_data()
    {
        using Source = rv::DriveCPlace::Source;
        QTest::addColumn<bool>("second");
        QTest::addColumn<QString>("hostPath");
        QTest::addColumn<rv::DriveCSearch>("drive");
        QTest::addColumn<QString>("lines");
        // With the flag false the text lists each place in the order given, the file's path
        // appended to it.
        QTest::newRow("at none of the places")
            << false << QStringLiteral("/mnt/c/Varnoquist/loz.lxz")
            << rv::DriveCSearch{{{Source::Wsl, "/mnt/c"},
                                 {Source::WinePrefix, "/p/drive_c"},
                                 {Source::WineHome, "/h/.wine/drive_c"}},
                                false}
            << QStringLiteral(
                   "Error 2: No such file or directory\nFile: C:\\Varnoquist\\loz.lxz\n"
                   "Looked for at: /mnt/c/Varnoquist/loz.lxz (WSL's drive C:)\n"
                   "then at: /p/drive_c/Varnoquist/loz.lxz (Wine's drive C: in $WINEPREFIX)\n"
                   "then at: /h/.wine/drive_c/Varnoquist/loz.lxz (Wine's drive C: in ~/.wine)\n"
                   "Drive C: is the first of these folders that holds the file; put the base "
                   "there, or set RATINGVIEW_DRIVE_C to the folder that stands for drive C:.");
        // With the flag true the last place is the one in use: /mnt/c was tried first, yet the
        // text names just /h/.wine/drive_c.
        QTest::newRow("the second file, on Wine's drive C:")
            << true << QStringLiteral("/h/.wine/drive_c/Varnoquist/tix.lxz")
            << rv::DriveCSearch{{{Source::Wsl, "/mnt/c"}, {Source::WineHome, "/h/.wine/drive_c"}},
                                true}
            << QStringLiteral(
                   "Error 2: No such file or directory\nFile: C:\\Varnoquist\\tix.lxz\n"
                   "Looked for at: /h/.wine/drive_c/Varnoquist/tix.lxz\n"
                   "Drive C: is /h/.wine/drive_c here (Wine's drive C: in ~/.wine), the first "
                   "place where C:\\Varnoquist\\loz.lxz is; set RATINGVIEW_DRIVE_C to name "
                   "another folder.");
        // The flag is true although the first file itself is missing: a folder named by the
        // setting is reported as drive C: without having to hold it.
        QTest::newRow("in the folder named for drive C:")
            << false << QStringLiteral("/srv/b/Varnoquist/loz.lxz")
            << rv::DriveCSearch{{{Source::Setting, "/srv/b"}}, true}
            << QStringLiteral("Error 2: No such file or directory\nFile: C:\\Varnoquist\\loz.lxz\n"
                              "Looked for at: /srv/b/Varnoquist/loz.lxz\n"
                              "Drive C: is the folder /srv/b, named by RATINGVIEW_DRIVE_C.");
    }
    void missingFileSaysWhereDriveCWasLookedFor()
    {
        QFETCH(bool, second);
        QFETCH(QString, hostPath);
        QFETCH(rv::DriveCSearch, drive);
        QFETCH(QString, lines);
        QVERIFY(std::setlocale(LC_ALL, "C.UTF-8"));
        // The file kind is left at its default, so the expected texts have no line about what is
        // there instead of a file.
        const rv::BaseError error(std::make_error_code(std::errc::no_such_file_or_directory),
                                  second ? rv::secondBaseFile : rv::firstBaseFile,
                                  hostPath.toStdString(), {}, {}, drive);
        QCOMPARE(rv::describeError(error), lines);
    }

private:
    // The folder is deleted with this object, so as a member it outlasts the tests that load the
    // locale from it.
    QTemporaryDir locales_;
};

// The application object made here takes its locale from the environment on Unix, one more reason
// the tests set LC_ALL themselves.
QTEST_MAIN(ReportTest)
#include "report_test.moc"
