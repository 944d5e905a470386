// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/DuplicateType.h"

#include <QString>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QDate;
class QFileDialog;
class QModelIndex;
class QSplitter;
class TFileListModel;
class TPreviewPanel;
class TResultsBar;
class TResultsView;
class TSkinPopupMenu;
struct TLoadedResult;

/// The name the CSV save dialog suggests for a list saved on Day: "tarnwick-2026-12-13.csv".
QString CsvFileName(const QDate& Day);

/// The results list with everything that works on it: the model, the bar above it, the
/// preview beside it, the context and Keep-one menus and their commands, saving and opening
/// a result. The window decides what a deletion or a hard-link run is; the pane asks for them
/// by signal and holds still while SetLocked is on. GUI thread only.
class TResultsPane final : public QWidget {
    Q_OBJECT
public:
    explicit TResultsPane(QWidget* Parent = nullptr);
    ~TResultsPane() override;

    TFileListModel* FileModel() const { return FModel; }
    TResultsView* FileView() const { return vtfile; }
    TResultsBar* ResultsBar() const { return pnlResults; }
    TPreviewPanel* PreviewPanel() const { return pnlPreview; }
    TSkinPopupMenu* KeepOneMenu() const { return pmKeepOne; }
    TSkinPopupMenu* ContextMenu() const { return pmPop; }
    int GetCheckedCount() const;

    /// The Keep-one menu opens upward from Button, its bottom edge on Bar's top edge.
    void SetKeepOneAnchor(QWidget* Button, QWidget* Bar);
    /// On while a deletion or hard-link run works on the rows: no command changes the ticks.
    void SetLocked(bool Locked);
    bool Locked() const { return FLocked; }

    /// The mode of the scan whose rows are listed; the deletion's checks depend on it.
    TDuplicateType ScanMode() const { return FScanMode; }
    void SetScanMode(TDuplicateType Mode) { FScanMode = Mode; }
    /// The protected folders in force: the settings' and those of an opened result file.
    std::vector<std::string> ProtectedFolders() const;
    /// Marks the rows anew after the settings' protected folders may have changed.
    void FollowProtectedFolders();

    /// Writes the listed result to File; false with the reason shown when it cannot.
    bool SaveResultsTo(const QString& File);
    /// Lists the result saved in File; files changed or gone since are marked, never ticked.
    bool OpenResultsFrom(const QString& File);

    /// The bar's texts, the list's number formats and both menus in the current language.
    void BuildPopupMenus();

public slots:
    /// The Keep-one (tag 0) and Invert-selection (tag 2) buttons.
    void btnSelInsteadClick(int Tag);
    /// Applies the Keep-one rule of a menu entry's tag.
    void pmKeepOneItemClick(int Tag);
    /// Runs the context-menu command of a tag on the selected row.
    void pmPopItemClick(int Tag);
    /// Writes the whole list to a CSV file chosen in the save dialog.
    void ExportToCsv();
    /// Saves the listed result to a file chosen in the save dialog.
    void SaveResults();
    /// Lists a result saved before, chosen in the open dialog.
    void OpenResults();
    /// Ticks every shown file except the first of each group (Ctrl+A).
    void TickAllButFirst();

signals:
    /// The Delete entry of the context menu: delete every ticked row.
    void DeleteRequested();
    /// Replace every ticked row with a hard link to its group's kept copy.
    void HardLinkRequested();
    /// Let every ticked row share the storage of its group's kept copy (copy-on-write).
    void ShareStorageRequested();
    /// The ticks changed, or a command that may change them ran.
    void TickedCountChanged(int Count);
    /// A saved result is listed now: Changed of its Files changed or vanished since.
    void ResultOpened(const QString& File, qint64 Groups, qint64 Files, qint64 Changed);

private:
    void BuildControls();
    void ConnectControls();
    void vtfileItemCheck(int CheckedCount);
    void vtfileContextMenu(const QPoint& Position);
    bool pmPopBeforPopup();
    void pmPopAboutToShow();
    void pmPopFolderItemClick(int Tag);
    void pmKeepOneOpen();
    void InvertSelection();
    void LocalizeList();
    void UpdateTotals();
    void ShowPreviewPanel(bool On);
    void PreviewFocusedRow();
    /// Shows the picture of Row beside the one it is measured against; false when it has none.
    bool PreviewPicturePair(int Row);
    void OpenRow(const QModelIndex& Index);
    void OpenSelectedFiles(int Tag);
    void TickFolderOfSelectedRow(bool Tick, bool WithSubfolders);
    void ProtectFolderOfSelectedRow();
    void MarkOpenedRows(std::int64_t& Changed);

    TResultsView* vtfile = nullptr;
    TFileListModel* FModel = nullptr;
    TResultsBar* pnlResults = nullptr;
    TPreviewPanel* pnlPreview = nullptr;
    QSplitter* splResults = nullptr;
    TSkinPopupMenu* pmKeepOne = nullptr;
    TSkinPopupMenu* pmPop = nullptr;
    QFileDialog* dlgSave1 = nullptr;
    QWidget* FKeepOneButton = nullptr;
    QWidget* FKeepOneBar = nullptr;
    /// The result opened from a file: the listed rows point into it.
    std::unique_ptr<TLoadedResult> FOpenedResult;
    /// Protected folders saved with the opened result, in force besides the settings'.
    std::vector<std::string> FResultProtected;
    /// Ties of the path and protected-folder Keep-one rules go by this date rule.
    int FKeepOneTieBreak = 5;
    TDuplicateType FScanMode = dtFileName;
    bool FLocked = false;
};
