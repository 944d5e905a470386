// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "gui/toolkit/MessageDlg.h"
#include "gui/toolkit/SkinDialog.h"

#include <QMap>

class QLabel;
class QHBoxLayout;
class TSkinButton;
class TSkinCheckBox;

/// The skinned message box behind ShowMessageDlg: icon by type, title, text, the chosen
/// buttons with the shared captions and an optional do-not-show-again check box.
class TSkinMessageBox final : public TSkinDialog {
    Q_OBJECT
public:
    explicit TSkinMessageBox(QWidget* Parent = nullptr);

    void SetType(int MsgType);
    void SetTitle(const QString& Title);
    void SetText(const QString& Text);
    void SetButtons(TMsgDlgButtons Buttons);
    /// No check box when Caption is empty.
    void SetCheckBoxCaption(const QString& Caption);

    /// Shows the box modally and answers the button pressed (see ShowMessageDlg).
    TMessageAnswer Execute();

    TSkinButton* Button(TMsgDlgBtn Which) const { return FButtonMap.value(Which, nullptr); }
    TSkinCheckBox* CheckBox() const { return FCheck; }
    QString Text() const;
    int MsgType() const { return FType; }

    /// Esc and the close button end the box with Cancel, else No, else OK.
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* Event) override;
    void showEvent(QShowEvent* Event) override;

private:
    int EscapeResult() const;
    void Finish(int Result);

    int FType = mtInformation;
    TMsgDlgButtons FButtons = mbOK;
    QLabel* FIcon;
    QLabel* FText;
    TSkinCheckBox* FCheck;
    QHBoxLayout* FButtonRow;
    QMap<TMsgDlgBtn, TSkinButton*> FButtonMap;
};
