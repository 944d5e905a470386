// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

struct TAppConfig;
class QListWidgetItem;
class TSettingsList;
class TSkinButton;
class TSkinComboBox;
class TSkinEdit;
class TSkinLabel;

/// The page "adv" of the settings window: the size range and the inclusion and exclusion
/// lists. Translates between the page (entries with ticks, a number with a unit) and the
/// configuration's encodings: the typed size texts, the ticked-ID strings, the custom
/// 'text=ID' lists and the derived lists a scan uses.
///
/// IDs: an entry's ID is its position for the six built-in lists; custom entries are
/// numbered from FirstCustomEntryId (position + 1), because ID 6 is the loader's e-mail list.
class TFilterPage final : public QWidget {
    Q_OBJECT
public:
    explicit TFilterPage(TAppConfig& Config, QWidget* Parent = nullptr);

    void LoadFilterPage();
    /// Writes the page to the configuration. A size that does not fit in 64 bits, or a
    /// size field holding text that is not a whole number, is refused with a message before
    /// anything is written; the answer is then false.
    bool SaveFilterPage();
    /// Either "Add keyword" button; Sender chooses the side.
    void btnAddKeyClick(QObject* Sender);
    void btnAddFolderClick();

    /// The ID an entry at Row gets when the page is saved.
    static int EntryId(int Row);

    TSkinLabel* lblMinimize;
    TSkinEdit* edtmin;
    TSkinComboBox* cbbSize;
    TSkinLabel* lblMaxmize;
    TSkinEdit* edmax;
    TSkinComboBox* cbbSize1;
    TSkinLabel* lblIncludes;
    TSettingsList* lstInclude;
    TSkinButton* btnAddIncludeKey;
    TSkinLabel* lblExclude;
    TSettingsList* lstExclude;
    TSkinButton* btnAddkey;
    TSkinButton* btnAddFolder;

private:
    void BuildControls();
    QWidget* BuildSizeRow();
    QWidget* BuildListColumn(TSkinLabel* Label, TSettingsList* List, QWidget* Buttons);
    void LoadSizes();
    void LoadList(TSettingsList* List, const std::string& Checked,
                  std::initializer_list<std::pair<const std::vector<std::string>*, int>> Custom);
    bool CheckSize(TSkinEdit* Field, TSkinComboBox* Unit);
    void SaveSizes();
    void SaveInclusions();
    void SaveExclusions();
    QString AppendCustom(TSettingsList* List, const QString& Text, int Tag);
    int NextFreeId(const TSettingsList* List) const;

    TAppConfig& FConfig;
};
