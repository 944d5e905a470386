// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

struct TAppConfig;
class QFrame;
class TColorSwatch;
class TSkinButton;
class TSkinCheckBox;
class TSkinComboBox;
class TSkinEdit;
class TSkinLabel;

/// The page "Sys" of the settings window: deletion to the trash or permanently with a
/// backup, the backup folder, the update frequency, the two band colours and the row height of
/// the results list, and the hash cache. Nothing reaches the configuration before SaveSysPage;
/// "Clear cache" acts at once, as there is nothing to keep or undo.
class TSysPage final : public QWidget {
    Q_OBJECT
public:
    explicit TSysPage(TAppConfig& Config, QWidget* Parent = nullptr);

    void LoadSysPage();
    void SaveSysPage();

    /// Keep at least one protection on: the backup box and "Change" are usable only while
    /// deleting permanently, and then the backup is on; unticking the backup box turns the
    /// trash back on.
    void chkRecycleDeleteChange();
    void chkAutoBackupChange();
    void edPathRightBtnClick();
    void shp1MouseDown(TColorSwatch* Swatch);
    void btnClearCacheClick();

    TSkinCheckBox* chkRecycleDelete;
    QFrame* pnlBackup;
    TSkinCheckBox* chkAutoBackup;
    TSkinLabel* lblBackup;
    TSkinEdit* edPath;
    TSkinButton* btnFolder;
    TSkinLabel* lblCheckupdate;
    TSkinComboBox* cbbUpdates;
    TSkinLabel* lblColor;
    TColorSwatch* shp4;
    TColorSwatch* shp1;
    TSkinCheckBox* chkHashCache;
    TSkinCheckBox* chkCompactRows;
    TSkinCheckBox* chkFolderOtherNames;
    TSkinCheckBox* chkFolderEmpty;
    TSkinButton* btnClearCache;

private:
    void BuildControls();
    QFrame* BuildBackupFrame();
    QWidget* BuildUpdateRow();
    QWidget* BuildColorRow();
    QWidget* BuildCacheRow();

    TAppConfig& FConfig;
};
