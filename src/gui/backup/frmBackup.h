// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/backup/ArchiveRestorer.h"
#include "gui/toolkit/SkinDialog.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

class QTreeWidget;
class QTreeWidgetItem;
class TRestoreRun;
class TRestoreThread;
class TSkinButton;
class TSkinEdit;
class TSkinLabel;
class TWaitNotice;

/// The backup manager: lists the backup archives of the backup folder and puts the files of
/// the checked ones back where they came from, or removes them.
///
/// The restore runs on a worker; afterwards only the archives restored completely leave the
/// disk and the list (each with its record of deleted files), and a message box that nothing
/// waits for says how many files came back and names each archive that stays, with the reason. The
/// first time a different file stands where a file comes back, the worker waits while the window
/// asks what to do for the rest of the run. While it runs, Restore is disabled and Delete leaves
/// the archives being restored alone; closing the window stops the restore after the file at hand
/// and closes when the worker has ended.
class TfrmBackup final : public TSkinDialog {
    Q_OBJECT
public:
    /// WaitNotice: the main window's wait notice; the dialog brings its own when null.
    explicit TfrmBackup(QWidget* Parent = nullptr, TWaitNotice* WaitNotice = nullptr);
    ~TfrmBackup() override;

    /// Fills the list with the archives of Folder.
    void ListBackups(const std::string& Folder);
    QTreeWidget* FileList() const { return lvFiles; }
    /// The archive's path of a row.
    static std::string ArchivePath(const QTreeWidgetItem* Row);
    bool Restoring() const { return FRestore != nullptr; }

    /// The question about a different file at Path: keep both (the default), replace or skip.
    static TConflictAnswer AskConflict(const std::string& Path, QWidget* Owner);

public slots:
    void btnRestoreClick();
    void btnDeleteClick();
    void btnOpenClick();
    void reject() override;

protected:
    void showEvent(QShowEvent* Event) override;

private:
    void BuildControls();
    void localize();
    void UpdateBackupButtons();
    void DeleteCheckedArchives();
    void RemoveArchives(const std::vector<std::string>& Paths);
    void RestoreFinished();
    void ReportRestoreEnd(const TRestoreThread& Restore);
    std::vector<std::string> CheckedArchives() const;

    TSkinLabel* lblBackup = nullptr;
    TSkinEdit* edPath = nullptr;
    TSkinButton* btnOpen = nullptr;
    QTreeWidget* lvFiles = nullptr;
    TSkinButton* btnRestore = nullptr;
    TSkinButton* btnDelete = nullptr;
    TWaitNotice* FWaitNotice;

    /// The running restore; null between runs.
    std::unique_ptr<TRestoreRun> FRestore;
    std::set<std::string> FBeingRestored;
    bool FCloseAfterRestore = false;
};
