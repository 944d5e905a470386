// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QWidget;

/// Sets the Tab order of Window's controls to the order of its layouts: each box layout from
/// its first item to its last (top to bottom, left to right), nested layouts and child
/// widgets in place, whatever order the controls were made in. Hidden controls keep their
/// place for when they are shown. A control outside every layout goes last.
void OrderFocusByLayout(QWidget* Window);
