#include "WindowRole.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QWidget>

namespace {

// Widgets the factory answers for; dialogs, main windows and message boxes have Qt's own.
const char *const kPlainWindows[] = {"TFormAjuda", "TForm3", "TSplash"};

QAccessibleInterface *windowInterface(const QString &className, QObject *object)
{
    for (const char *name : kPlainWindows)
        if (className == QLatin1String(name) && object && object->isWidgetType())
            return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Window);
    return nullptr;
}

} // namespace

void installWindowRoles()
{
    static const bool installed = [] {
        QAccessible::installFactory(windowInterface);
        return true;
    }();
    Q_UNUSED(installed);
}
