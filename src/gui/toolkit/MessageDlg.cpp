// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/toolkit/MessageDlg.h"

#include "config/LangText.h"
#include "gui/toolkit/SkinMessageBox.h"

#include <QApplication>

QString MessageTitle(int MsgType) {
    const char* Key = nullptr;
    // Takes an int, so any value outside the four types returns an empty title without a text
    // lookup.
    switch (MsgType) {
    case mtWarning:
        Key = "Warning";
        break;
    case mtError:
        Key = "Error";
        break;
    case mtInformation:
        Key = "Information";
        break;
    case mtConfirmation:
        Key = "Confirm";
        break;
    default:
        return {};
    }
    // The default passed is empty, so a type whose key has no text gets no fallback wording.
    return GetLangText(QStringLiteral("Translation"), QString::fromLatin1(Key), QString());
}

QString DontShowAgainCaption() {
    return GetLangText(QStringLiteral("Translation"),
                       QStringLiteral("frmDeleteComfirm.chkNever.caption"),
                       QStringLiteral("Do not show this notice again"));
}

TMessageAnswer ShowMessageDlgEx(int MsgType, const QString& Title, const QString& MSG,
                                TMsgDlgButtons Buttons, const QString& CheckCaption,
                                QWidget* Owner) {
    // With no Owner, the active window becomes the parent; that too can be null.
    TSkinMessageBox Box(Owner ? Owner : QApplication::activeWindow());
    Box.SetType(MsgType);
    Box.SetTitle(Title);
    Box.SetText(MSG);
    Box.SetButtons(Buttons);
    Box.SetCheckBoxCaption(CheckCaption);
    // Execute runs the box modally; the box lives on the stack and is destroyed on return.
    return Box.Execute();
}

int ShowMessageDlg(int MsgType, const QString& MSG, TMsgDlgButtons Buttons, QWidget* Owner) {
    // An empty check caption means no check box, so only Result is passed on.
    return ShowMessageDlgEx(MsgType, MessageTitle(MsgType), MSG, Buttons, QString(), Owner).Result;
}
