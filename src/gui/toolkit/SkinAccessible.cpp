// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/toolkit/SkinAccessible.h"

#include <QAccessibleWidget>
#include <QVariant>
#include <QWidget>

namespace {

constexpr char kRoleProperty[] = "tarnwickAccessibleRole";

// Qt asks the factory for an interface; returning null for non-widgets and for widgets without the
// role property leaves them to Qt's other interfaces.
QAccessibleInterface* SkinInterface(const QString& /*ClassName*/, QObject* Object) {
    auto* widget = qobject_cast<QWidget*>(Object);
    if (!widget)
        return nullptr;
    const QVariant role = widget->property(kRoleProperty);
    if (!role.isValid())
        return nullptr;
    // The role is stored as an int by SetAccessibleRole and cast back here.
    return new QAccessibleWidget(widget, static_cast<QAccessible::Role>(role.toInt()));
}

} // namespace

void SetAccessibleRole(QWidget* Widget, QAccessible::Role Role) {
    Widget->setProperty(kRoleProperty, static_cast<int>(Role));
}

void InstallSkinAccessibility() {
    // A function-local static runs the lambda once, so repeated ApplyTo calls register the factory
    // only once.
    static const bool installed = [] {
        QAccessible::installFactory(SkinInterface);
        return true;
    }();
    Q_UNUSED(installed);
}
