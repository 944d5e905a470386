// SPDX-License-Identifier: GPL-3.0-or-later
// The selection commands of the main window: the Keep-one menu opening upward from the
// bottom bar, Invert selection and the Delete button that follows the check boxes.
#include "app/SelectionRules.h"
#include "config/LangText.h"
#include "gui/mainwindow/FileListModel.h"
#include "gui/mainwindow/MainPanel.h"
#include "gui/mainwindow/frmTRKMain.h"
#include "gui/toolkit/SkinButton.h"
#include "gui/toolkit/SkinPopupMenu.h"

namespace {

constexpr int kKeepOneTag = 0;
constexpr int kInvertTag = 2;

struct TMenuEntry {
    int Tag;
    const char* Key;
};

constexpr TMenuEntry kKeepOneEntries[] = {
    {1, "ppmLastCreate"}, {2, "ppmFirstCreate"}, {3, "-"},
    {4, "ppmLastWrite"},  {5, "ppmFirstWrite"},
};

constexpr TMenuEntry kPopEntries[] = {
    {1, "ppmExecute"}, {2, "ppmFileProperties"}, {3, "ppmOpen"}, {4, "-"}, {5, "ppmDelete"},
    {6, "-"},          {7, "ppmExport"},
};

QString EntryCaption(const char* Key, const QString& Default) {
    return GetLangText(QStringLiteral("Translation"), QLatin1String(Key), Default);
}

} // namespace

void TfrmTRKMain::BuildPopupMenus() {
    // QMenu::clear(): the menus hold plain entries only, and TSkinPopupMenu::Clear reads the
    // entries it has just deleted.
    pmKeepOne->clear();
    // A key the language file lacks shows itself on this menu...
    for (const TMenuEntry& entry : kKeepOneEntries)
        pmKeepOne->AddEntry(EntryCaption(entry.Key, QLatin1String(entry.Key)), entry.Tag);
    // ...and a separator on the context menu.
    pmPop->clear();
    for (const TMenuEntry& entry : kPopEntries)
        pmPop->AddEntry(EntryCaption(entry.Key, QStringLiteral("-")), entry.Tag);
}

void TfrmTRKMain::btnSelInsteadClick(int Tag) {
    if (Tag == kKeepOneTag)
        pmKeepOneOpen();
    else if (Tag == kInvertTag)
        InvertSelection();
}

void TfrmTRKMain::pmKeepOneOpen() {
    if (FModel->rowCount() == 0)
        return;
    // The menu's bottom edge lies on the bottom bar's top edge: it opens upward.
    pmKeepOne->PopupUpward(pnlBottom->mapToGlobal(QPoint(0, 0)));
    UpdateDeleteButton();
}

void TfrmTRKMain::InvertSelection() {
    std::vector<TItemRow> rows = FModel->ItemRows();
    ::InvertSelection(rows);
    FModel->ApplyChecks(rows);
    UpdateDeleteButton();
}

void TfrmTRKMain::pmKeepOneItemClick(int Tag) {
    TKeepOneRule rule{};
    if (FModel->rowCount() == 0 || !KeepOneRuleOfTag(Tag, rule))
        return;
    std::vector<TItemRow> rows = FModel->ItemRows();
    KeepOne(rows, rule);
    FModel->ApplyChecks(rows);
    UpdateDeleteButton();
}

void TfrmTRKMain::UpdateDeleteButton() {
    btnDel->setEnabled(
        DeleteButtonEnabled(static_cast<std::size_t>(GetCheckedCount()), DeletionRunning()));
}
