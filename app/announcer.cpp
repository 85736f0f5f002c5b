// The notification through which the window tells a screen reader news.
#include "announcer.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QString>

namespace rv {

namespace {

QAccessibleInterface *announcerFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String("rv::Announcer") && object && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Notification);
    return nullptr;
}

} // namespace

Announcer::Announcer(QWidget *parent) : QWidget(parent)
{
    static const bool installed = [] {
        QAccessible::installFactory(announcerFactory);
        return true;
    }();
    (void)installed;
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(0, 0, 0, 0);
    hide(); // not shown with the window
}

void Announcer::announce(const QString &message)
{
    if (message.isEmpty() || !QAccessible::isActive())
        return;
    setAccessibleName(message);
    // There is nothing to see, so it goes as soon as it has shown.
    show();
    hide();
}

} // namespace rv
