// SPDX-License-Identifier: GPL-3.0-or-later
// The deletion of the checked rows: the questions before a run, the worker and its status
// reports, the failure notice, the totals and the removal of the deleted rows.
#include "app/deletion/DeleteLog.h"
#include "app/deletion/DeletionRun.h"
#include "app/deletion/StorageSharing.h"
#include "app/results/SelectionRules.h"
#include "config/AppConfig.h"
#include "config/LangFormat.h"
#include "config/LangLiteral.h"
#include "config/LangText.h"
#include "config/TextFormat.h"
#include "config/VisibleText.h"
#include "gui/mainwindow/FileListModel.h"
#include "gui/mainwindow/ResultsView.h"
#include "gui/mainwindow/frmTRKMain.h"
#include "gui/toolkit/ImageAnimation.h"
#include "gui/toolkit/MessageDlg.h"
#include "gui/toolkit/SkinButton.h"
#include "gui/toolkit/SkinLabel.h"
#include "gui/toolkit/SkinMessageBox.h"
#include "gui/toolkit/SkinProgressBar.h"
#include "gui/toolkit/WaitNotice.h"

#include <QCloseEvent>
#include <algorithm>
#include <climits>

namespace {

int ProgressValue(std::int64_t Count) {
    return static_cast<int>(std::clamp<std::int64_t>(Count, 0, INT_MAX));
}

/// A count format of the language file, or the built-in one when the translation has no
/// place for the number.
QString CountText(const char* Key, const char* Default, std::int64_t Count) {
    const QString pattern = LangText("Message", Key, Default);
    if (pattern.contains(QStringLiteral("%d")))
        return FormatLangText(pattern, {Count});
    return FormatLangText(QLatin1String(Default), {Count});
}

/// A question whose Yes destroys files: No is the default button and holds the focus, so
/// Enter, Space and Esc all keep the files.
bool AskDefaultNo(int Type, const QString& Title, const QString& Text, QWidget* Owner,
                  const QString& Name = {}) {
    TSkinMessageBox box(Owner);
    box.setObjectName(Name);
    box.SetType(Type);
    box.SetTitle(Title);
    box.SetText(Text);
    box.SetButtons(mbYes | mbNo);
    box.SetCheckBoxCaption(QString());
    TSkinButton* yes = box.Button(mbYes);
    TSkinButton* no = box.Button(mbNo);
    yes->setDefault(false);
    yes->SetKind(TButtonKind::bkSecondary);
    no->setDefault(true);
    no->SetKind(TButtonKind::bkPrimary);
    box.setFocusProxy(no);
    return box.Execute().Result == mrYes;
}

bool AskDefaultNo(int Type, const QString& Text, QWidget* Owner, const QString& Name = {}) {
    return AskDefaultNo(Type, MessageTitle(Type), Text, Owner, Name);
}

QString SizeText(std::int64_t Bytes) {
    return QString::fromStdString(LocalizedFileSize(Bytes));
}

QString FailureText(const TDeleteStatus& Status) {
    if (!Status.Reason.empty())
        return QString::fromStdString(Status.Reason);
    return LangText("Message", "NotDeleted", "The file was not deleted.");
}

/// How many paths one question lists before it only counts the rest.
constexpr std::size_t kListedPaths = 10;

} // namespace

void TfrmTRKMain::btnDeleteClick() {
    if (DeletionRunning() || GetCheckedCount() == 0 || !ConfirmDeletion() || !ConfirmRunWay())
        return;
    FRunAction = taDelete;
    StartDeletion();
}

void TfrmTRKMain::ReplaceWithHardLinks() {
    if (DeletionRunning() || GetCheckedCount() == 0)
        return;
    // A link would give a picture the content of another that only looks like it.
    if (FPane->ScanMode() == dtPictures) {
        AskDefaultNo(mtInformation,
                     LangText("Message", "PicturesNoLinks",
                              "Similar pictures differ in content, so one "
                              "cannot be replaced by a link to another."),
                     this);
        return;
    }
    // Nothing is lost, but every ticked name ends up sharing its kept copy's content: a
    // later change through one name shows in all of them.
    const QString text = CountText(
        "HardLinkConfirm",
        "Replace the %d ticked files with hard links to the copy kept in each group? Their "
        "names stay, their space is freed, and they will share one content from then on.",
        GetCheckedCount());
    if (!AskDefaultNo(mtConfirmation, text, this))
        return;
    FRunAction = taHardLink;
    StartDeletion();
}

void TfrmTRKMain::ShareStorage() {
    if (DeletionRunning() || GetCheckedCount() == 0)
        return;
    // What is already shared, or shares nothing where the file system cannot, frees nothing:
    // the figure asked about is the one the run can really give back.
    const std::int64_t frees = TStorageSharing::WouldFree(FileModel()->ItemRows());
    const QString text = FillLangText(
        CountText("ShareConfirm",
                  "Let the %d ticked files share the storage of the copy kept in each group? "
                  "Every name, owner and time stays, the files stay independent (a later change "
                  "to one does not change the other), and only equal bytes are shared. This "
                  "frees %s.",
                  GetCheckedCount()),
        {SizeText(frees)});
    if (!AskDefaultNo(mtConfirmation, text, this))
        return;
    FRunAction = taShare;
    StartDeletion();
}

bool TfrmTRKMain::ConfirmDeletion() {
    const std::vector<TItemRow> rows = FileModel()->ItemRows();
    if (AllItemsChecked(rows))
        return AskDefaultNo(mtInformation,
                            LangText("Message", "AllDelete",
                                     "All files are selected. Are you sure you "
                                     "want to delete them?"),
                            this);
    // Beyond the whole list: any group whose every copy is checked is worth one question.
    const std::size_t losing = GroupsLosingAllCopies(rows);
    if (losing == 0)
        return true;
    const QString text =
        CountText("LoseAllCopies",
                  "Every copy of the files of %d group(s) is selected, so no copy of them would "
                  "be left. Are you sure you want to delete them?",
                  static_cast<std::int64_t>(losing));
    return AskDefaultNo(mtWarning, text, this);
}

void TfrmTRKMain::btnBackClick() {
    const TResultTotals totals = FileModel()->Totals();
    const std::int64_t ticked = totals.Checked + totals.HiddenChecked;
    if (FFace == TFace::fcResult && ticked > 0 &&
        !AskDefaultNo(mtConfirmation,
                      CountText("DiscardTicks",
                                "Go back and put this result away with its %d ticked file(s)? "
                                "The ticks are lost.",
                                ticked),
                      this))
        return;
    btnCanceDelClick();
}

bool TfrmTRKMain::ConfirmRunWay() {
    const std::int64_t files = GetCheckedCount();
    const QString size = SizeText(FileModel()->Totals().CheckedBytes);
    // Similar pictures are not copies: no content check stands between them and a
    // permanent deletion, so that is asked for every time, No unless the user says Yes.
    if (FPane->ScanMode() == dtPictures && !AppConfig.RecycleDelete &&
        !AskDefaultNo(mtWarning,
                      CountText("PicturesForGood",
                                "The %d ticked picture(s) only look like the pictures kept: "
                                "they are not copies, and their content is not compared before "
                                "deletion. Delete them permanently?",
                                files),
                      this))
        return false;
    if (!AppConfig.RecycleDelete && !AppConfig.AutoBackup) {
        // Nothing can bring these files back: always asked, and No unless the user says Yes.
        const QString text = FillLangText(
            CountText("ConfirmForGood",
                      "Delete %d ticked file(s), %s, permanently with no backup? They cannot be "
                      "restored.",
                      files),
            {size});
        return AskDefaultNo(mtWarning, text, this, QStringLiteral("dlgDeleteConfirm"));
    }
    if (!AppConfig.ShowDeleteNotice)
        return true;
    const QString text =
        AppConfig.RecycleDelete
            ? FillLangText(
                  CountText("ConfirmTrash", "Move %d ticked file(s), %s, to the trash?", files),
                  {size})
            : FillLangText(CountText("ConfirmBackup",
                                     "Delete %d ticked file(s), %s, permanently after a backup "
                                     "into %s?",
                                     files),
                           {size, QString::fromStdString(VisibleText(AppConfig.backPath))});
    TSkinMessageBox box(this);
    box.setObjectName(QStringLiteral("dlgDeleteConfirm"));
    box.SetType(mtConfirmation);
    box.SetTitle(MessageTitle(mtConfirmation));
    box.SetText(text);
    box.SetButtons(mbYes | mbNo);
    box.SetCheckBoxCaption(DontShowAgainCaption());
    const TMessageAnswer answer = box.Execute();
    if (answer.Result != mrYes)
        return false;
    // Only a Yes is remembered: a No with the box ticked would make the next press delete
    // without the question the user just backed away from.
    if (answer.DontShowAgain) {
        AppConfig.ShowDeleteNotice = false;
        SaveConfig();
    }
    return true;
}

void TfrmTRKMain::StartDeletion() {
    btnDel->setEnabled(false);
    btnBack->setEnabled(false);
    TDeleteOptions options =
        DeleteOptionsOf(AppConfig, DeletionChoiceOf(AppConfig, FRunAction, FPane->ScanMode(),
                                                    FPane->ProtectedFolders()));
    options.Folders = FileModel()->FolderContents();
    FDeletion = std::make_unique<TDeletionRun>(FileModel()->ItemRows(), std::move(options),
                                               FDeleteLog.get());
    // The list holds still while the run works on its rows.
    FPane->SetLocked(true);
    FDeletion->SetStatusHandler(
        [this](const TDeleteStatus& Status) { return WMDeleteStatus(Status); });
    // Queued: the end handler destroys the run that sends the signal.
    connect(FDeletion.get(), &TDeletionRun::Finished, this, &TfrmTRKMain::BackupThreadFinished,
            Qt::QueuedConnection);
    FDeletion->Start();
}

int TfrmTRKMain::WMDeleteStatus(const TDeleteStatus& Status) {
    switch (Status.Code) {
    case dsRunWaiting:
        lblinfo->setText(CountText(
            "WaitingForRun", "Waiting for the deletion run of process %d to end...", Status.Count));
        break;
    case dsRunStart:
        DeletionStarted();
        break;
    case dsBackupStart:
        BackupStarted(Status.Count);
        break;
    case dsBackupFile:
    case dsDeleteFile:
        if (Status.Code == dsDeleteFile && Status.Index >= 0) {
            const auto index = static_cast<std::size_t>(Status.Index);
            FileModel()->SetDeleted(index, Status.Deleted);
            // The row keeps why it is still there.
            FileModel()->SetFailure(index, Status.Deleted ? QString() : FailureText(Status));
        }
        g1->setValue(std::min(g1->value() + 1, g1->maximum()));
        break;
    case dsBackupFailed:
        BackupFailed(Status.Reason);
        break;
    case dsBackupEnd:
        g1->setValue(g1->maximum());
        break;
    case dsDeleteStart:
        lblinfo->setText(LangText("Message", "Deletefile", "delete file(s)"));
        g1->setRange(0, ProgressValue(Status.Count));
        g1->setValue(0);
        break;
    case dsDeleteFailed:
        if (Status.Index >= 0)
            FileModel()->SetFailure(static_cast<std::size_t>(Status.Index), FailureText(Status));
        return ConfirmDeleteFailure(Status);
    case dsCompareStart:
        lblinfo->setText(
            LangText("Message", "CompareKept", "Comparing files with the copies kept..."));
        g1->setRange(0, ProgressValue(Status.Count));
        g1->setValue(0);
        break;
    case dsCompareFile:
        g1->setValue(std::min(g1->value() + 1, g1->maximum()));
        break;
    case dsContentDiffers:
        return ConfirmDifferentContent(Status);
    case dsLinkAttributesDiffer: {
        // The link would hand the file the kept copy's owner and permissions: only on a Yes.
        if (FCloseAfterRun)
            return daKeep;
        fxwndwhnt1->CloseNotice();
        const QString text = QString::fromStdString(VisibleText(Status.Path)) +
                             QStringLiteral("\n\n") + QString::fromStdString(Status.Reason) +
                             QStringLiteral("\n\n") +
                             LangText("Message", "LinkAnyway", "Replace it with a link anyway?");
        return AskDefaultNo(mtWarning, text, this) ? daDeleteAnyway : daKeep;
    }
    case dsDeleteTotals:
        ShowTotals(Status.Succeeded, Status.Failed);
        break;
    case dsSpaceFreed:
        // Measured on the file systems, not estimated: what the user got back.
        lblc->setText(lblc->text() + u' ' +
                      FillLangText(LangText("Message", "SpaceFreed", "%s of free space gained."),
                                   {SizeText(Status.Count)}));
        break;
    case dsRunEnd:
        DeletionEnded();
        break;
    }
    return 0;
}

void TfrmTRKMain::DeletionStarted() {
    for (QWidget* control :
         {static_cast<QWidget*>(FileView()), static_cast<QWidget*>(btnKeepOne),
          static_cast<QWidget*>(btnInvertSelection), static_cast<QWidget*>(btnBack)})
        control->setEnabled(false);
    lblc->hide();
    g1->SetWaiting(false);
    g1->setValue(0);
    g1->show();
}

void TfrmTRKMain::DeletionEnded() {
    FileView()->setEnabled(true);
    g1->hide();
    lblc->show();
    btnDel->setEnabled(GetCheckedCount() > 0 && !FCloseAfterRun);
    for (QWidget* control :
         {static_cast<QWidget*>(btnKeepOne), static_cast<QWidget*>(btnInvertSelection),
          static_cast<QWidget*>(btnBack)})
        control->setEnabled(true);
}

void TfrmTRKMain::BackupStarted(std::int64_t Range) {
    const QString text = LangText("Message", "WaitBackup", "backup files");
    lblinfo->setText(text);
    g1->setRange(0, ProgressValue(Range));
    g1->setValue(0);
    fxwndwhnt1->ShowNotice(text);
}

void TfrmTRKMain::BackupFailed(const std::string& Reason) {
    backerrmsg = QString::fromStdString(Reason);
    QString text = LangText("Message", "BackupFailed", "Backup Failed:");
    if (!text.isEmpty() && !text.back().isSpace())
        text += u' ';
    text += backerrmsg;
    lblc->setText(text);
    fxwndwhnt1->CloseNotice();
    if (!FCloseAfterRun)
        ShowMessageDlg(mtError, text, mbOK, this);
}

int TfrmTRKMain::ConfirmDeleteFailure(const TDeleteStatus& Status) {
    // A window on its way out stops the run instead of asking.
    if (FCloseAfterRun)
        return faStop;
    fxwndwhnt1->CloseNotice();
    QString text = LangText("Message", "deletefileerr") + QStringLiteral(": \"") +
                   QString::fromStdString(Status.Path) + QStringLiteral("\". ");
    if (!Status.Reason.empty())
        text += QString::fromStdString(Status.Reason) + QStringLiteral(". ");
    // Its mount has no trash: the one way to remove it is for good, never by default.
    if (Status.NoTrash)
        return AskDefaultNo(mtWarning,
                            GetLangText(QStringLiteral("Translation"), QStringLiteral("Confirm"),
                                        QStringLiteral("Confirmation")),
                            text + QStringLiteral("\r\n") +
                                LangText("Message", "DeleteForGoodInstead",
                                         "Delete it permanently instead? It cannot be "
                                         "restored then."),
                            this)
                   ? faDeletePermanently
                   : faContinue;
    text += QStringLiteral("\r\n") + LangText("Message", "Continuedelete");
    const TMessageAnswer answer =
        ShowMessageDlgEx(mtError,
                         GetLangText(QStringLiteral("Translation"), QStringLiteral("Confirm"),
                                     QStringLiteral("Confirmation")),
                         text, mbYes | mbNo, DontShowAgainCaption(), this);
    if (answer.DontShowAgain)
        return faDoNotAskAgain;
    return answer.Result == mrYes ? faContinue : faStop;
}

int TfrmTRKMain::ConfirmDifferentContent(const TDeleteStatus& Status) {
    if (FCloseAfterRun)
        return daKeep;
    fxwndwhnt1->CloseNotice();
    QString text = CountText("ContentDiffers",
                             "%d ticked files differ in content from every copy you keep: "
                             "delete them anyway?",
                             Status.Count);
    text += QStringLiteral("\n");
    for (std::size_t i = 0; i < Status.Paths.size() && i < kListedPaths; ++i)
        text += u'\n' + QString::fromStdString(VisibleText(Status.Paths[i]));
    if (Status.Paths.size() > kListedPaths)
        text += QStringLiteral("\n\u2026");
    return AskDefaultNo(mtWarning, text, this) ? daDeleteAnyway : daKeep;
}

void TfrmTRKMain::ShowTotals(std::int64_t Succeeded, std::int64_t Failed) {
    QString text = FRunAction == taShare
                       ? CountText("SharedStorage", "%d file(s) share storage.", Succeeded)
                   : FRunAction == taHardLink
                       ? CountText("HardLinked", "%d file(s) replaced with hard links.", Succeeded)
                       : CountText("delsucceed", "%d file(s) deleted.", Succeeded);
    if (Failed > 0)
        text += u',' + CountText("delfailed", "%d file(s) deletion failed", Failed);
    lblc->setText(text);
    g1->setValue(g1->maximum());
    // The title and the picture say whether everything asked for was done.
    if (Failed > 0)
        lblinfo->setText(FRunAction == taShare
                             ? LangText("Message", "ShareIncomplete",
                                        "Storage shared, but some files could not share it")
                         : FRunAction == taHardLink
                             ? LangText("Message", "LinksIncomplete",
                                        "Links made, but some files could not be replaced")
                             : LangText("Message", "delIncomplete",
                                        "Deletion finished, but some files could not be deleted"));
    else
        lblinfo->setText(FRunAction == taShare
                             ? LangText("Message", "StorageShared", "Storage shared")
                         : FRunAction == taHardLink
                             ? LangText("Message", "LinksMade", "Links made")
                             : LangText("Message", "delCompleted", "delete file(s) completed"));
    FAnimation->ShowOutcome(Failed == 0);
    FileModel()->RemoveDeletedItems();
}

void TfrmTRKMain::BackupThreadFinished() {
    btnBack->setEnabled(true);
    fxwndwhnt1->CloseNotice();
    FDeletion.reset();
    FPane->SetLocked(false);
    UpdateDeleteButton();
    if (!FLogFailure.isEmpty()) {
        lblinfo->setText(FLogFailure);
        FLogFailure.clear();
    }
    if (FCloseAfterRun)
        close();
}

void TfrmTRKMain::DeleteLogWriteFailed(const QString& FileName) {
    // The log reports its first failure only, so the status line shows it once.
    FLogFailure = LangText("Message", "LogWriteFailed", "The deletion log could not be written:") +
                  u' ' + FileName;
    if (!DeletionRunning()) {
        lblinfo->setText(FLogFailure);
        FLogFailure.clear();
    }
}

void TfrmTRKMain::closeEvent(QCloseEvent* Event) {
    if (!DeletionRunning()) {
        TSkinWindow::closeEvent(Event);
        return;
    }
    // The worker waits on this window: stop the run, let it finish the file at hand, and
    // close when its end handler has run.
    FCloseAfterRun = true;
    FDeletion->Stop();
    Event->ignore();
}

void TfrmTRKMain::StopDeletionAndWait() {
    if (!FDeletion)
        return;
    // The run answers the reports still coming itself, without asking, and waits for its
    // worker.
    FDeletion.reset();
    FPane->SetLocked(false);
    fxwndwhnt1->CloseNotice();
}
