// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "gui/settings/ScanLocations.h"

#include <QWidget>
#include <vector>

struct TAppConfig;
class TSettingsList;

/// The page "Path" of the settings window: the locations a scan searches. Ticks and removals
/// stay in the list until SavePathPage; a folder added with the add entry goes into
/// includePathCustom at once, so it survives a Cancel as an unticked location.
///
/// Below them, the protected folders: files in a ticked one are never ticked, by hand or by a
/// rule, and no deletion touches them. They are written by SavePathPage alone.
class TPathPage final : public QWidget {
    Q_OBJECT
public:
    explicit TPathPage(TAppConfig& Config, QWidget* Parent = nullptr);

    /// Fills the list from the configuration: documents, desktop, mount points, the custom
    /// folders that are none of these, and the add entry.
    void LoadPathPage();
    /// Writes the ticked locations to includePath and every custom folder to
    /// includePathCustom, in list order.
    void SavePathPage();
    /// The add entry: asks for a folder and lists it ticked (or ticks the entry that has
    /// exactly that text).
    void lstpathItemClick();
    /// The add entry of the protected folders: asks for a folder and lists it ticked.
    void lstprotectedItemClick();
    /// Lists Folder as protected and ticked (or ticks the entry it already has).
    void AddProtectedFolder(const QString& Folder);

    TSettingsList* lstpath;
    TSettingsList* lstprotected;

private:
    void AddFolder(const QString& Folder);

    TAppConfig& FConfig;
    std::vector<TScanLocation> FBuiltIns;
};
