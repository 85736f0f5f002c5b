// The fonts read ahead as the program starts: started before the application
// object, told once it has started the toolkit, as the program does, and
// ended without being told, as where the toolkit cannot start.

#include "fontwarmup.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QStringList>
#include <QTest>

#include <memory>
#include <utility>

class FontWarmUpTest : public QObject
{
    Q_OBJECT

public:
    explicit FontWarmUpTest(std::unique_ptr<rv::FontWarmUp> fonts) : fonts_(std::move(fonts)) {}

private:
    std::unique_ptr<rv::FontWarmUp> fonts_;

private slots:
    // The list the toolkit has is the whole list, whether the warm-up or the
    // window's first font read it, and the window's fonts are found in it.
    void toolkitFindsTheFontsReadAhead()
    {
        fonts_->toolkitStarted();
        const QStringList families = QFontDatabase::families();
        fonts_.reset(); // the thread has ended
        QVERIFY(!families.isEmpty());
        QCOMPARE(QFontDatabase::families(), families);
        const QString serif = QFontInfo(QFont(QStringLiteral("Liberation Serif"))).family();
        QCOMPARE(serif, QStringLiteral("Liberation Serif"));
    }

    void warmUpNeverToldEnds()
    {
        {
            const rv::FontWarmUp abandoned;
        }
        rv::FontWarmUp told;
        told.toolkitStarted();
        told.toolkitStarted(); // a second word changes nothing
        QVERIFY(!QFontDatabase::families().isEmpty());
    }
};

int main(int argc, char **argv)
{
    auto fonts = std::make_unique<rv::FontWarmUp>();
    QApplication application(argc, argv);
    FontWarmUpTest test(std::move(fonts));
    return QTest::qExec(&test, argc, argv);
}

#include "fontwarmup_test.moc"
