// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/toolkit/SkinTexts.h"

#include "config/LangLiteral.h"

// Each text is looked up by section and key, and the default-constructed instance's value for the
// same field is passed as the fallback.
TSkinTexts TSkinTexts::FromLanguage() {
    const TSkinTexts Defaults;
    TSkinTexts Texts;
    Texts.Minimize = LangText("GUI", "ButtonMinimize", Defaults.Minimize);
    Texts.Maximize = LangText("GUI", "ButtonMaximize", Defaults.Maximize);
    Texts.Close = LangText("GUI", "ButtonClose", Defaults.Close);
    Texts.Restore = LangText("GUI", "ButtonRestore", Defaults.Restore);
    Texts.Menu = LangText("GUI", "ButtonMenu", Defaults.Menu);
    Texts.Yes = LangText("GUI", "ButtonYes", Defaults.Yes);
    Texts.No = LangText("GUI", "ButtonNo", Defaults.No);
    Texts.OK = LangText("GUI", "ButtonOK", Defaults.OK);
    Texts.Cancel = LangText("GUI", "ButtonCancel", Defaults.Cancel);
    // CloseButton reads the same "GUI"/"ButtonClose" key as Close, so a translation sets both to
    // the same text; only their defaults can differ.
    Texts.CloseButton = LangText("GUI", "ButtonClose", Defaults.CloseButton);
    Texts.Copy = LangText("Edit", "pmcopy", Defaults.Copy);
    Texts.Cut = LangText("Edit", "pmcut", Defaults.Cut);
    Texts.Paste = LangText("Edit", "pmpaste", Defaults.Paste);
    Texts.Delete = LangText("Edit", "pmdelete", Defaults.Delete);
    Texts.SelectAll = LangText("Edit", "pmselectall", Defaults.SelectAll);
    Texts.Undo = LangText("Edit", "pmundo", Defaults.Undo);
    return Texts;
}
