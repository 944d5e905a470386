// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/settings/PathPage.h"

#include "config/AppConfig.h"
#include "config/LangText.h"
#include "gui/settings/PlatformDialogs.h"
#include "gui/settings/SettingsList.h"
#include "gui/toolkit/SkinLabel.h"

#include <QVBoxLayout>
#include <algorithm>

namespace {

bool Contains(const std::vector<std::string>& List, const QString& Text) {
    // Exact comparison after converting Text, with no case folding.
    return std::find(List.begin(), List.end(), Text.toStdString()) != List.end();
}

// Linux folders that differ only in case are different folders, so paths compare exactly.
bool IsBuiltIn(const std::vector<TScanLocation>& BuiltIns, const QString& Folder) {
    return std::any_of(BuiltIns.begin(), BuiltIns.end(),
                       [&](const TScanLocation& location) { return location.Value == Folder; });
}

// Marks the add entry that closes each list: loading gives it this value and saving skips it,
// while a real entry carries a location value or an empty one.
const QString kAddValue = QStringLiteral("Add");

} // namespace

TPathPage::TPathPage(TAppConfig& Config, QWidget* Parent)
    : QWidget(Parent), lstpath(new TSettingsList(this)), lstprotected(new TSettingsList(this)),
      FConfig(Config) {
    lstpath->setObjectName(QStringLiteral("lstpath"));
    lstprotected->setObjectName(QStringLiteral("lstprotected"));
    auto* caption = new TSkinLabel(
        GetLangText(QStringLiteral("Results"), QStringLiteral("ProtectedFolders"),
                    QStringLiteral("Protected folders: their files are never ticked or deleted")),
        TLabelRole::lrSecondary);
    caption->setObjectName(QStringLiteral("lblProtected"));
    caption->setWordWrap(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(lstpath, 3);
    layout->addWidget(caption);
    layout->addWidget(lstprotected, 1);
    // Clicking the add entry of a list runs that list's handler.
    connect(lstpath, &TSettingsList::addEntryClicked, this, &TPathPage::lstpathItemClick);
    connect(lstprotected, &TSettingsList::addEntryClicked, this, &TPathPage::lstprotectedItemClick);
}

void TPathPage::LoadPathPage() {
    lstpath->clear();
    // The built-ins are refreshed at each load and kept for lstpathItemClick and AddFolder.
    FBuiltIns = BuiltInLocations();
    for (const TScanLocation& location : FBuiltIns)
        lstpath->AddEntry(location.Text, location.Value,
                          Contains(FConfig.includePath, location.Value), location.Icon, etBuiltIn);
    for (const std::string& item : FConfig.includePathCustom) {
        const QString folder = QString::fromStdString(item);
        // A custom folder equal to a built-in value is skipped so it is not listed twice; custom
        // rows carry an empty value, which is how SavePathPage tells them apart.
        if (!IsBuiltIn(FBuiltIns, folder))
            lstpath->AddEntry(folder, QString(), Contains(FConfig.includePath, folder),
                              TSkinGlyph::sgLocFolder, etCustomPath);
    }
    // The add entry goes last, unticked, and keeps kAddValue so saving skips it.
    lstpath->AddEntry(GetLangText(QStringLiteral("Message"), QStringLiteral("AddFolder")),
                      kAddValue, false, std::nullopt, etAdd);
    lstpath->setCurrentRow(0);

    lstprotected->clear();
    // Every stored protected folder comes in ticked; unticking it drops it at the next save.
    for (const std::string& folder : FConfig.ProtectedFolders)
        lstprotected->AddEntry(QString::fromStdString(folder), QString(), true,
                               TSkinGlyph::sgLocFolder, etCustomFolder);
    lstprotected->AddEntry(GetLangText(QStringLiteral("Message"), QStringLiteral("AddFolder")),
                           kAddValue, false, std::nullopt, etAdd);
}

void TPathPage::SavePathPage() {
    FConfig.includePath.clear();
    FConfig.includePathCustom.clear();
    for (int row = 0; row < lstpath->count(); ++row) {
        const QListWidgetItem* entry = lstpath->item(row);
        const QString value = TSettingsList::Value(entry);
        if (value == kAddValue)
            continue;
        if (TSettingsList::Ticked(entry))
            FConfig.includePath.push_back((value.isEmpty() ? entry->text() : value).toStdString());
        if (value.isEmpty())
            FConfig.includePathCustom.push_back(entry->text().toStdString());
    }
    // An unticked protected folder is one the user took the protection from.
    FConfig.ProtectedFolders.clear();
    for (int row = 0; row < lstprotected->count(); ++row) {
        const QListWidgetItem* entry = lstprotected->item(row);
        if (TSettingsList::Value(entry) != kAddValue && TSettingsList::Ticked(entry))
            FConfig.ProtectedFolders.push_back(entry->text().toStdString());
    }
}

void TPathPage::lstprotectedItemClick() {
    // An empty answer means the dialog was cancelled.
    const QString chosen = SelectFolder(window(), QString(), QString());
    if (!chosen.isEmpty())
        AddProtectedFolder(chosen);
}

void TPathPage::AddProtectedFolder(const QString& Folder) {
    // An exact text match is ticked and selected again instead of being added twice.
    for (int row = 0; row < lstprotected->count(); ++row) {
        QListWidgetItem* entry = lstprotected->item(row);
        if (entry->text() == Folder) {
            lstprotected->setCurrentItem(entry);
            TSettingsList::SetTicked(entry, true);
            return;
        }
    }
    QListWidgetItem* entry =
        lstprotected->AddEntry(Folder, QString(), true, TSkinGlyph::sgLocFolder, etCustomFolder,
                               lstprotected->count() - 1);
    lstprotected->setCurrentItem(entry);
}

void TPathPage::lstpathItemClick() {
    const auto desktop =
        std::find_if(FBuiltIns.begin(), FBuiltIns.end(), [](const TScanLocation& location) {
            return location.Icon == TSkinGlyph::sgLocDesktop;
        });
    const QString root = desktop != FBuiltIns.end() ? desktop->Value : QString();
    const QString chosen = SelectFolder(window(), QString(), root);
    if (!chosen.isEmpty())
        AddFolder(LocationPath(chosen, FBuiltIns));
}

void TPathPage::AddFolder(const QString& Folder) {
    // An exact text match is ticked and selected again instead of being listed twice.
    for (int row = 0; row < lstpath->count(); ++row) {
        QListWidgetItem* entry = lstpath->item(row);
        if (entry->text() == Folder) {
            lstpath->setCurrentItem(entry);
            TSettingsList::SetTicked(entry, true);
            return;
        }
    }
    // Inserted before the add entry, which must stay the last row.
    QListWidgetItem* entry = lstpath->AddEntry(Folder, QString(), true, TSkinGlyph::sgLocFolder,
                                               etCustomPath, lstpath->count() - 1);
    lstpath->setCurrentItem(entry);
    // Written at once so that the folder stays known after a Cancel; once is enough.
    if (!Contains(FConfig.includePathCustom, Folder))
        FConfig.includePathCustom.push_back(Folder.toStdString());
}
