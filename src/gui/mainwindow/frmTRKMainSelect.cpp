// SPDX-License-Identifier: GPL-3.0-or-later
// The selection commands of the main window: the Keep-one menu opening upward from the
// bottom bar at its button, Invert selection, ticking by folder from the context menu, and the
// Delete button that follows the check boxes.
#include "app/SelectionRules.h"
#include "config/LangFormat.h"
#include "config/LangText.h"
#include "gui/mainwindow/FileListModel.h"
#include "gui/mainwindow/MainPanel.h"
#include "gui/mainwindow/ResultsBar.h"
#include "gui/mainwindow/frmTRKMain.h"
#include "gui/toolkit/SkinButton.h"
#include "gui/toolkit/SkinPopupMenu.h"

#include <QLocale>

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

/// Entries after the original ones, with captions of their own when a language lacks them.
struct TExtraEntry {
    int Tag;
    const char* Key;
    const char* Default;
};

// The path and protected-folder rules, then the date rule that settles their ties (tie tags
// are the date rule's tag plus kTieBreakBase).
constexpr int kTieBreakBase = 20;
constexpr TExtraEntry kKeepOneExtra[] = {
    {7, "ppmKeepProtected", "Keep the file in a protected folder"},
    {8, "ppmKeepShortest", "Keep the file with the shortest path"},
    {9, "ppmKeepLongest", "Keep the file with the longest path"},
};
constexpr TExtraEntry kTieBreaks[] = {
    {kTieBreakBase + 4, "ppmTieLastWrite", "When equal: keep the newest modified"},
    {kTieBreakBase + 5, "ppmTieFirstWrite", "When equal: keep the oldest modified"},
    {kTieBreakBase + 1, "ppmTieLastCreate", "When equal: keep the newest created"},
    {kTieBreakBase + 2, "ppmTieFirstCreate", "When equal: keep the oldest created"},
};

enum TFolderTag {
    ftTickFolder = 10,
    ftTickTree = 11,
    ftUntickFolder = 12,
    ftUntickTree = 13,
    ftProtectFolder = 14,
    ftHardLink = 15,
};
constexpr TExtraEntry kPopExtra[] = {
    {ftTickFolder, "ppmTickFolder", "Tick every file in this folder"},
    {ftTickTree, "ppmTickTree", "Tick every file in this folder and its subfolders"},
    {ftUntickFolder, "ppmUntickFolder", "Untick every file in this folder"},
    {ftUntickTree, "ppmUntickTree", "Untick every file in this folder and its subfolders"},
    {ftProtectFolder, "ppmProtectFolder", "Protect this folder"},
    {ftHardLink, "ppmHardLink", "Replace the ticked files with hard links"},
};

constexpr int kDeleteTag = 5;

QString EntryCaption(const char* Key, const QString& Default) {
    return GetLangText(QStringLiteral("Translation"), QLatin1String(Key), Default);
}

} // namespace

void TfrmTRKMain::BuildPopupMenus() {
    // Called last on every language switch, after the window's captions: the results bar's
    // own texts and hints come after them, so nothing overwrites the bar's hints.
    pnlResults->Localize();
    // The totals line is worded anew at once, not at the next tick, and the list's sizes
    // and dates follow the language: the user's own formats where the system speaks it.
    if (FModel) {
        const QLocale chosen(LanguageLocaleName(
            GetLangText(QStringLiteral("Translation"), QStringLiteral("LangCode"))));
        FModel->SetDisplayLocale(chosen.language() == QLocale::system().language()
                                     ? std::string()
                                     : chosen.name().toStdString());
        UpdateTotals();
    }
    // QMenu::clear(): the menus hold plain entries only, and TSkinPopupMenu::Clear reads the
    // entries it has just deleted.
    pmKeepOne->clear();
    // A key the language file lacks shows itself on this menu...
    for (const TMenuEntry& entry : kKeepOneEntries)
        pmKeepOne->AddEntry(EntryCaption(entry.Key, QLatin1String(entry.Key)), entry.Tag);
    pmKeepOne->AddEntry(QStringLiteral("-"), 6);
    for (const TExtraEntry& entry : kKeepOneExtra)
        pmKeepOne->AddEntry(EntryCaption(entry.Key, QString::fromUtf8(entry.Default)), entry.Tag);
    pmKeepOne->AddEntry(QStringLiteral("-"), kTieBreakBase);
    for (const TExtraEntry& entry : kTieBreaks)
        pmKeepOne->AddRadioEntry(EntryCaption(entry.Key, QString::fromUtf8(entry.Default)),
                                 entry.Tag, entry.Tag == kTieBreakBase + FKeepOneTieBreak);
    // ...and a separator on the context menu.
    pmPop->clear();
    for (const TMenuEntry& entry : kPopEntries)
        pmPop->AddEntry(EntryCaption(entry.Key, QStringLiteral("-")), entry.Tag);
    for (const TExtraEntry& entry : kPopExtra) {
        if (entry.Tag == ftTickFolder || entry.Tag == ftProtectFolder)
            pmPop->AddEntry(QStringLiteral("-"), entry.Tag == ftTickFolder ? 8 : 9);
        pmPop->AddEntry(EntryCaption(entry.Key, QString::fromUtf8(entry.Default)), entry.Tag);
    }
}

void TfrmTRKMain::pmPopAboutToShow() {
    // Delete says what it acts on: the ticked files, not the row under the mouse.
    const int checked = GetCheckedCount();
    if (QAction* entry = pmPop->EntryByTag(kDeleteTag))
        entry->setText(FormatLangText(
            EntryCaption("ppmDeleteTicked", QStringLiteral("Delete the %d ticked files")),
            {checked}));
    if (QAction* entry = pmPop->EntryByTag(ftHardLink))
        entry->setEnabled(checked > 0 && !DeletionRunning());
    for (int tag : {ftTickFolder, ftTickTree, ftUntickFolder, ftUntickTree})
        if (QAction* entry = pmPop->EntryByTag(tag))
            entry->setEnabled(!DeletionRunning());
}

void TfrmTRKMain::pmPopFolderItemClick(int Tag) {
    switch (Tag) {
    case ftTickFolder:
    case ftTickTree:
    case ftUntickFolder:
    case ftUntickTree:
        TickFolderOfSelectedRow(Tag == ftTickFolder || Tag == ftTickTree,
                                Tag == ftTickTree || Tag == ftUntickTree);
        break;
    case ftProtectFolder:
        ProtectFolderOfSelectedRow();
        break;
    case ftHardLink:
        ReplaceWithHardLinks();
        break;
    default:
        break;
    }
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
    // The menu's bottom edge lies on the bottom bar's top edge, its left edge under the
    // button's: it opens upward from the button.
    pmKeepOne->PopupUpward(QPoint(btnKeepOne->mapToGlobal(QPoint(0, 0)).x(),
                                  pnlBottom->mapToGlobal(QPoint(0, 0)).y()));
    UpdateDeleteButton();
}

void TfrmTRKMain::InvertSelection() {
    std::vector<TItemRow> rows = FModel->ItemRows();
    ::InvertSelection(rows);
    FModel->ApplyChecks(rows);
    UpdateDeleteButton();
}

void TfrmTRKMain::pmKeepOneItemClick(int Tag) {
    if (Tag > kTieBreakBase) {
        FKeepOneTieBreak = Tag - kTieBreakBase;
        return;
    }
    TKeepOneRule rule{};
    if (FModel->rowCount() == 0 || !KeepOneRuleOfTag(Tag, rule))
        return;
    std::vector<TItemRow> rows = FModel->ItemRows();
    if (rule == krInProtected || rule == krShortestPath || rule == krLongestPath)
        KeepOne(rows, rule, static_cast<TKeepOneRule>(FKeepOneTieBreak));
    else
        KeepOne(rows, rule);
    FModel->ApplyChecks(rows);
    UpdateDeleteButton();
}

void TfrmTRKMain::UpdateDeleteButton() {
    btnDel->setEnabled(
        DeleteButtonEnabled(static_cast<std::size_t>(GetCheckedCount()), DeletionRunning()));
}
