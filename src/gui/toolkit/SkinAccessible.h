// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAccessible>

class QWidget;

/// Screen readers learn what a skinned control is from Qt's accessibility interfaces. The
/// controls built on Qt's buttons, boxes and fields get the standard ones; a control drawn
/// from a plain widget (the scan picture, a colour swatch) names its role with
/// SetAccessibleRole and gets a widget interface of that role. Its name and description
/// come from accessibleName and accessibleDescription (or the tool tip).
void SetAccessibleRole(QWidget* Widget, QAccessible::Role Role);

/// Registers the interface factory; once per program, before the first window (the skin
/// does it when it is applied).
void InstallSkinAccessibility();
