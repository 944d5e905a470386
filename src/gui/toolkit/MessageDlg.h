// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFlags>
#include <QString>

class QWidget;

/// Message types; the value chooses the title key and the icon.
enum TMsgDlgType { mtWarning = 0, mtError = 1, mtInformation = 2, mtConfirmation = 3 };

/// Buttons of the message box, shown in this order from left to right.
enum TMsgDlgBtn { mbYes = 0x1, mbNo = 0x2, mbOK = 0x4, mbCancel = 0x8 };
Q_DECLARE_FLAGS(TMsgDlgButtons, TMsgDlgBtn)
Q_DECLARE_OPERATORS_FOR_FLAGS(TMsgDlgButtons)

/// Results: fixed numbers, as callers and stored answers rely on them.
constexpr int mrNone = 0;
constexpr int mrOk = 1;
constexpr int mrCancel = 2;
constexpr int mrYes = 6;
constexpr int mrNo = 7;

/// What the box answered, with the state of its do-not-show-again check box.
struct TMessageAnswer {
    int Result = mrNone;
    bool DontShowAgain = false;
};

/// The title of a message type: "Translation" "Warning", "Error", "Information" or "Confirm",
/// without default; empty for a type outside 0 to 3.
QString MessageTitle(int MsgType);

/// The program's one message dialog: modal skinned box over Owner (the active window when
/// none is given), titled by type, the first button the default. Closing the box without a
/// button answers Cancel when offered, else No, else OK.
int ShowMessageDlg(int MsgType, const QString& MSG, TMsgDlgButtons Buttons,
                   QWidget* Owner = nullptr);

/// The same box with an explicit title and a do-not-show-again check box captioned
/// CheckCaption (no check box when it is empty).
TMessageAnswer ShowMessageDlgEx(int MsgType, const QString& Title, const QString& MSG,
                                TMsgDlgButtons Buttons, const QString& CheckCaption,
                                QWidget* Owner = nullptr);

/// The usual caption of that check box: "Translation" "frmDeleteComfirm.chkNever.caption".
QString DontShowAgainCaption();
