#include "report.h"

#include "ratingview/base/reader.h"

#include <QApplication>
#include <QMessageBox>
#include <QString>

#include <system_error>

namespace rv {

namespace {

QString numbered(const std::error_code &code)
{
    return QStringLiteral("Error %1: %2")
        .arg(code.value())
        .arg(QString::fromLocal8Bit(code.message()));
}

} // namespace

void showErrorBox(QWidget *parent, const QString &text)
{
    QMessageBox box(QMessageBox::Critical, QApplication::applicationDisplayName(), text,
                    QMessageBox::Ok, parent);
    box.exec();
}

QString describeError(const std::exception &error)
{
    if (const auto *base = dynamic_cast<const BaseError *>(&error)) {
        QString text = numbered(base->code());
        text += QStringLiteral("\nFile: %1\nLooked for at: %2")
                    .arg(QString::fromStdString(base->windowsPath()),
                         QString::fromLocal8Bit(base->hostPath()));
        if (const auto &at = base->position())
            text += QStringLiteral("\nLine %1, column %2, found \"%3\"")
                        .arg(at->line)
                        .arg(at->column)
                        .arg(QString::fromStdString(at->found));
        return text;
    }
    if (const auto *system = dynamic_cast<const std::system_error *>(&error))
        return numbered(system->code()) + QStringLiteral("\n") +
               QString::fromLocal8Bit(system->what());
    if (dynamic_cast<const std::bad_alloc *>(&error))
        return numbered(std::make_error_code(std::errc::not_enough_memory));
    return QStringLiteral("Error: ") + QString::fromLocal8Bit(error.what());
}

void runReported(QWidget *parent, const std::function<void()> &handler)
{
    try {
        handler();
    } catch (const std::exception &error) {
        showErrorBox(parent, describeError(error));
    }
}

} // namespace rv
