#pragma once

#include <QAccessible>
#include <QLatin1String>
#include <QObject>
#include <QString>

// Installs a factory of accessible interfaces the first time it is given,
// so that a widget can ask for its own from its constructor, each time one
// is made, before a screen reader can ask about it.
void InstallAccessibleFactory(QAccessible::InterfaceFactory factory);

// The factory that gives every widget of class Widget (Qt asks by the name
// of its most derived class) an Interface made from it.
template <typename Widget, typename Interface>
QAccessibleInterface *AccessibleInterfaceOf(const QString &className, QObject *object) {
    if (className == QLatin1String(Widget::staticMetaObject.className()) && object->isWidgetType())
        return new Interface(static_cast<Widget *>(object));
    return nullptr;
}
