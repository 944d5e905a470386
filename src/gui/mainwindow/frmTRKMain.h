// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/RequestBuilder.h"
#include "app/deletion/DeleteStatus.h"
#include "app/deletion/DeletionRun.h"
#include "engine/DuplicateFile.h"
#include "gui/mainwindow/ResultsPane.h"
#include "gui/mainwindow/ScanProgress.h"
#include "gui/toolkit/SkinWindow.h"

#include <QElapsedTimer>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QEvent;
class TBackupChoice;
class TDeleteLog;
class TWaitNotice;
class TCaptionButton;
class TImageAnimation;
class TMainPanel;
class TSearchHolper;
class TSearchProgressRelay;
class TSkinButton;
class TSkinComboBox;
enum class TSettingsPage;
class TSkinEdit;
class TSkinLabel;
class TSkinProgressBar;
struct TSearchProgressItem;
struct TSearchRequest;

/// The outcome line of a finished scan: "Found 1 group of duplicates with 2 files in 3 seconds."
/// in the current language, each count in its singular or plural form.
QString ScanOutcomeText(std::int64_t Groups, std::int64_t Files, std::int64_t Seconds);
/// The outcome line of a finished backup check: the files missing from the backup, their
/// size and the time taken.
QString MissingOutcomeText(std::int64_t Files, std::int64_t Bytes, std::int64_t Seconds);

/// The main window: the start screen, where the user sees the locations, picks the mode and
/// presses Scan; the scanning screen with the worker's progress; the result screen with the
/// banded, checkable list of duplicate groups. One window, three faces.
///
/// The search runs on the engine's worker; its messages reach the window through the
/// progress relay as one wake-up event at a time (see TSearchProgressRelay). GUI thread only.
class TfrmTRKMain final : public TSkinWindow {
    Q_OBJECT
public:
    enum class TFace { fcIdle, fcScanning, fcResult };

    /// Holder and Relay default to the program's single instances; tests pass their own.
    explicit TfrmTRKMain(TSearchHolper* Holder = nullptr, TSearchProgressRelay* Relay = nullptr,
                         QWidget* Parent = nullptr);
    ~TfrmTRKMain() override;

    TFace Face() const { return FFace; }
    void ShowIdleState();
    void ShowScanningState();
    void ShowResultState();

    /// Maps the configuration onto a request and starts the engine (nothing without
    /// locations; the list is emptied first). Locations that are not folders are named in a
    /// warning and left out; with none left nothing starts.
    void StartSearch();
    void ClearFileList();
    /// Fills the list from the engine's result; the number of rows added.
    int LoadResults(const TDuplicateResult* Result);
    int GetCheckedCount() const;

    /// The window texts of the current language (also on every language switch).
    void localize();
    /// A second start of the program asks for the running window: restore, raise, activate.
    void BringToFront();

    TWaitNotice* WaitNotice() const { return fxwndwhnt1; }
    /// The caption buttons of the news and of the support centre (hidden until started).
    TCaptionButton* MessageButton() const { return btnmsg; }
    TCaptionButton* FeedbackButton() const { return btnfeedback; }
    TDeleteLog* DeleteLog() const { return FDeleteLog.get(); }
    /// True from the start of a deletion run until its worker has ended.
    bool DeletionRunning() const { return FDeletion != nullptr; }

    /// The results list with its menus and commands.
    TResultsPane* Pane() const { return FPane; }
    TFileListModel* FileModel() const { return FPane->FileModel(); }
    TResultsView* FileView() const { return FPane->FileView(); }
    const QString& InfoMsg() const { return FInfoMsg; }
    /// Files hashed in the current scan.
    std::int64_t HashedCount() const { return gPos; }
    bool Canceled() const { return FCanceled; }

public slots:
    void btnScanClick();
    void btnCancelClick();
    /// The Back button: the start screen with an empty list.
    void btnCanceDelClick();
    /// A press on Back: with ticked files it asks first, since their ticks would be lost.
    void btnBackClick();
    /// The folder button: the settings window on its scan-locations page.
    void btnPathClick();
    /// The advanced-settings link: the settings window on its advanced page.
    void btnSettingClick();
    /// The settings window on Page (the main menu opens it on the system page); any page can
    /// be reached from there, so after OK the locations and protected folders are shown anew.
    void OpenSettings(TSettingsPage Page);

    /// The Delete button and the context menu's Delete entry: deletes every checked row.
    void btnDeleteClick();
    /// The context menu's CSV export, from the list's pane.
    void ExportToCsv() { FPane->ExportToCsv(); }
    /// The backup manager, modal over this window (main-menu entry "ppmRestoreFile").
    void ppmRestoreFileClick();
    /// Replaces every ticked file with a hard link to its group's kept copy, after asking.
    void ReplaceWithHardLinks();
    /// Lets every ticked file share the storage of its group's kept copy, after saying how
    /// much that really frees and asking.
    void ShareStorage();

protected:
    bool event(QEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void showEvent(QShowEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;

private:
    void FormCreate();
    void FormShow();
    void BuildControls();
    QWidget* BuildTopPanel();
    QWidget* BuildBottomBar();
    void ConnectControls();
    void ApplyFace(TFace Face);
    void FillPathBox();

    /// The result face for a result opened from File.
    void ShowOpenedResult(const QString& File, qint64 Groups, qint64 Files, qint64 Changed);
    void HandleSearchProgress(const TSearchProgressItem& Item);
    void SearchStarted();
    void SearchFinished();
    /// The search could not run at all: Reason says why, and the window goes back to idle.
    void SearchFailed(const QString& Reason);
    void tmrInfoTimer();
    void cbbModeChange(int Index);
    /// The backup check's choice of backup: on the start screen, in that mode only.
    void ShowBackupChoice();
    bool BackupCheckChosen() const;
    /// Adds the backup to the backup check's request; false (after saying why) when there is
    /// none to use.
    bool AddBackupToRequest(TSearchRequest& Request);
    void cbbSimilarityChange(int Index);
    void FillSimilaritySteps();
    void edPathChange(const QString& Text);

    void RefreshStatusTexts();
    /// The files left out of a pictures scan, one per line with the reason, for a tooltip.
    QString SkippedPicturesText() const;
    QString StatusText() const;
    void LocalizeFonts();
    void LocalizeControls();
    void LocalizeColumns();
    QString VersionText() const;

    bool ConfirmDeletion();
    /// The question naming the files, their space and the way they go; false: nothing runs.
    bool ConfirmRunWay();
    void StartDeletion();
    int WMDeleteStatus(const TDeleteStatus& Status);
    void DeletionStarted();
    void DeletionEnded();
    void BackupStarted(std::int64_t Range);
    void BackupFailed(const std::string& Reason);
    int ConfirmDeleteFailure(const TDeleteStatus& Status);
    /// The name mode's question about checked files that differ from every kept copy.
    int ConfirmDifferentContent(const TDeleteStatus& Status);
    void ShowTotals(std::int64_t Succeeded, std::int64_t Failed);
    void BackupThreadFinished();
    void DeleteLogWriteFailed(const QString& FileName);
    /// Ends a run at once when the window is destroyed during one.
    void StopDeletionAndWait();
    void UpdateDeleteButton();

    TSearchHolper* FHolder = nullptr;
    TSearchProgressRelay* FRelay;
    int FLanguageHandler = 0;

    TFace FFace = TFace::fcIdle;
    bool FCanceled = false;
    QString FInfoMsg;
    std::int64_t gPos = 0;
    /// The counts the scanning screen shows under its bar.
    TScanProgress FProgress;
    QElapsedTimer FTickt;
    /// The outcome line's numbers, kept to re-word it after a language switch.
    std::int64_t FFoundGroups = 0;
    /// The files the similar-pictures scan left out, and why; shown under the results.
    std::vector<TSkippedPicture> FSkippedPictures;
    std::int64_t FFoundFiles = 0;
    std::int64_t FFoundBytes = 0; ///< the backup check: the missing files' bytes
    std::int64_t FSeconds = 0;

    TMainPanel* pnlTop = nullptr;
    TMainPanel* pnlBottom = nullptr;
    TImageAnimation* FAnimation = nullptr;
    TSkinLabel* lblinfo = nullptr;
    TSkinLabel* lblc = nullptr;
    TSkinLabel* lblLocation = nullptr;
    TSkinEdit* edPath = nullptr;
    TSkinButton* btnFolder = nullptr;
    TSkinComboBox* cbbMode = nullptr;
    TBackupChoice* FBackupChoice = nullptr;
    /// The similar-pictures mode's named steps of similarity, beside the mode box.
    TSkinComboBox* cbbSimilarity = nullptr;
    TSkinButton* btnScan = nullptr;
    TSkinButton* btnCancel = nullptr;
    TSkinProgressBar* g1 = nullptr;
    TSkinLabel* lblProgress = nullptr;
    TSkinButton* btnAdvSetting = nullptr;
    TSkinButton* btnBack = nullptr;
    TSkinButton* btnDel = nullptr;
    QWidget* pnlOp = nullptr;
    TSkinButton* btnKeepOne = nullptr;
    TSkinButton* btnInvertSelection = nullptr;
    TSkinLabel* lblVer = nullptr;
    TCaptionButton* btnmsg = nullptr;
    TCaptionButton* btnfeedback = nullptr;
    TResultsPane* FPane = nullptr;
    /// What the run in progress does to the ticked files.
    TTickedAction FRunAction = taDelete;
    QTimer tmrInfo;

    TWaitNotice* fxwndwhnt1 = nullptr;
    std::unique_ptr<TDeleteLog> FDeleteLog;
    /// The running deletion; null between runs.
    std::unique_ptr<TDeletionRun> FDeletion;
    /// The window was asked to close during a run: it stops the run and closes at its end.
    bool FCloseAfterRun = false;
    QString backerrmsg;
    QString FLogFailure;
};
