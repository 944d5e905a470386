// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "gui/toolkit/SkinDialog.h"

class TSkinButton;
class TSkinEdit;
class TSkinLabel;

/// The keyword input dialog: a title, a prompt, one edit field, OK and Cancel. The dialog
/// sees every key before its controls: Enter clicks OK or Cancel when that button has the
/// focus and does nothing anywhere else, so Enter typed in the field never confirms.
class Tfrminput final : public TSkinDialog {
    Q_OBJECT
public:
    explicit Tfrminput(QWidget* Parent = nullptr);

    /// Caption bar, prompt and fonts of the current language; run when the dialog is shown.
    void localize();

    void btnokClick();
    void btncancelClick();

    TSkinLabel* labinfo;
    TSkinEdit* edittype;
    TSkinButton* btnOK;
    TSkinButton* btnCancel;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void showEvent(QShowEvent* Event) override;

private:
    /// True when the key was Enter and has been dealt with.
    bool FormKeyDown(QKeyEvent* Event);
};

/// Asks for one line of text over Owner (the active window when null). On OK, Text becomes
/// the answer (possibly empty) and the result is true; otherwise Text stays as it was.
bool InputKeyword(QString& Text, const QString& Title, const QString& Prompt,
                  QWidget* Owner = nullptr);
