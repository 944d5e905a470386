// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QDialog;
class QWidget;

/// Readies one of Qt's stock dialogs (folder picker, save, colour) to sit like the rest of the
/// program: centred on Owner's window (inside that window's screen) each time it is shown.
/// The caller picks Qt's own dialog over the desktop's (DontUseNativeDialog, an option each
/// dialog class has on its own), so that the skin's palette, font and style sheet apply.
void PrepareStockDialog(QDialog* Dialog, QWidget* Owner);

/// Moves Widget, at its present size, so that its centre is the centre of Owner's window,
/// then inside the available area of that screen.
void CentreOnWindow(QWidget* Widget, const QWidget* Owner);
