#include "report.h"

#include "ratingview/base/reader.h"

#include <QDir>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <system_error>

// The text of the error box, as the window shows it for each error.
class ReportTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(locales_.isValid());
        // The Windows-1251 locale of a Russian Windows, built for this test.
        const QString command = QStringLiteral("localedef -i ru_RU -f CP1251 '%1' >/dev/null 2>&1")
                                    .arg(locales_.filePath(QStringLiteral("ru_RU.CP1251")));
        QVERIFY2(std::system(command.toLocal8Bit().constData()) == 0,
                 "localedef could not build ru_RU.CP1251 (package locales)");
        qputenv("LOCPATH", QFile::encodeName(locales_.path()));
    }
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
        QVERIFY(std::setlocale(LC_ALL, locale.constData()));
        const rv::BaseError error(std::make_error_code(std::errc::no_such_file_or_directory),
                                  rv::firstBaseFile, "/mnt/c/Varnoquist/loz.lxz", {});
        const QString text = rv::describeError(error);
        QCOMPARE(text.section(QLatin1Char('\n'), 0, 0), first);
        QVERIFY2(!text.contains(QChar::ReplacementCharacter), qPrintable(text));
    }

    void whatIsThereInsteadOfAFile_data()
    {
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

private:
    QTemporaryDir locales_;
};

QTEST_MAIN(ReportTest)
#include "report_test.moc"
