// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/toolkit/SkinTexts.h"

#include "config/LangText.h"

namespace {

QString Gui(const char* Key, const QString& Default) {
    return GetLangText(QStringLiteral("GUI"), QString::fromLatin1(Key), Default);
}

QString Edit(const char* Key, const QString& Default) {
    return GetLangText(QStringLiteral("Edit"), QString::fromLatin1(Key), Default);
}

} // namespace

TSkinTexts TSkinTexts::FromLanguage() {
    const TSkinTexts Defaults;
    TSkinTexts Texts;
    Texts.Minimize = Gui("ButtonMinimize", Defaults.Minimize);
    Texts.Maximize = Gui("ButtonMaximize", Defaults.Maximize);
    Texts.Close = Gui("ButtonClose", Defaults.Close);
    Texts.Restore = Gui("ButtonRestore", Defaults.Restore);
    Texts.Menu = Gui("ButtonMenu", Defaults.Menu);
    Texts.Yes = Gui("ButtonYes", Defaults.Yes);
    Texts.No = Gui("ButtonNo", Defaults.No);
    Texts.OK = Gui("ButtonOK", Defaults.OK);
    Texts.Cancel = Gui("ButtonCancel", Defaults.Cancel);
    Texts.CloseButton = Gui("ButtonClose", Defaults.CloseButton);
    Texts.Copy = Edit("pmcopy", Defaults.Copy);
    Texts.Cut = Edit("pmcut", Defaults.Cut);
    Texts.Paste = Edit("pmpaste", Defaults.Paste);
    Texts.Delete = Edit("pmdelete", Defaults.Delete);
    Texts.SelectAll = Edit("pmselectall", Defaults.SelectAll);
    Texts.Undo = Edit("pmundo", Defaults.Undo);
    return Texts;
}
