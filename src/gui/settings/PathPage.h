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

    TSettingsList* lstpath;

private:
    void AddFolder(const QString& Folder);

    TAppConfig& FConfig;
    std::vector<TScanLocation> FBuiltIns;
};
