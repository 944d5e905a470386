// SPDX-License-Identifier: GPL-3.0-or-later
// The scan workflow of the main window: the three faces, the request, the worker's messages,
// cancelling and the outcome line.
#include "app/RequestBuilder.h"
#include "app/pictures/PictureReader.h"
#include "config/AppConfig.h"
#include "config/LangFormat.h"
#include "config/LangLiteral.h"
#include "config/LangText.h"
#include "config/TextFormat.h"
#include "config/VisibleText.h"
#include "engine/Catalogue.h"
#include "engine/SearchHolper.h"
#include "gui/mainwindow/BackupChoice.h"
#include "gui/mainwindow/FileListModel.h"
#include "gui/mainwindow/MainPanel.h"
#include "gui/mainwindow/SearchProgressRelay.h"
#include "gui/mainwindow/frmTRKMain.h"
#include "gui/toolkit/ImageAnimation.h"
#include "gui/toolkit/MessageDlg.h"
#include "gui/toolkit/SkinButton.h"
#include "gui/toolkit/SkinComboBox.h"
#include "gui/toolkit/SkinEdit.h"
#include "gui/toolkit/SkinLabel.h"
#include "gui/toolkit/SkinProgressBar.h"

#include <QDir>
#include <QStringList>
#include <algorithm>
#include <array>
#include <filesystem>

namespace {} // namespace

// Sets FFace first, because StatusText and ShowBackupChoice both read it. The table then decides
// which of the three groups of controls is visible, and a few controls are adjusted afterwards by
// the current scan mode.
void TfrmTRKMain::ApplyFace(TFace Face) {
    FFace = Face;
    const bool idle = Face == TFace::fcIdle;
    const bool scanning = Face == TFace::fcScanning;
    const bool result = Face == TFace::fcResult;
    // Hide before show, so that the widgets sharing a place never stand side by side.
    const std::array<std::pair<QWidget*, bool>, 15> table{{
        {lblLocation, idle},
        {edPath, idle},
        {btnFolder, idle},
        {cbbMode, idle},
        {btnScan, idle},
        {btnAdvSetting, idle},
        {g1, scanning},
        {lblProgress, scanning},
        {btnCancel, scanning},
        {lblc, result},
        {btnBack, result},
        {btnDel, result},
        {pnlOp, result},
        {btnKeepOne, result},
        {btnInvertSelection, result},
    }};
    // First pass: only hides, so the second pass can show the face's own controls once every
    // control of the other faces is gone.
    for (const auto& [control, shown] : table)
        if (!shown)
            control->setVisible(false);
    for (const auto& [control, shown] : table)
        if (shown)
            control->setVisible(true);
    // The similarity choice belongs to the idle face only, and only while the mode list stands on
    // pictures.
    cbbSimilarity->setVisible(idle && cbbMode->currentIndex() == dtPictures);
    // The bar is busy for the whole scanning face until tmrInfoTimer sees hashing begin and
    // switches it to filling.
    g1->SetWaiting(scanning);
    // The accessible name is taken from StatusText, so a screen reader hears the same status the
    // face shows.
    FAnimation->setAccessibleName(StatusText());
    ShowBackupChoice();
    // A list of files without a copy offers nothing to tick or delete.
    if (result && FPane->ScanMode() == dtMissing) {
        btnDel->setVisible(false);
        pnlOp->setVisible(false);
    }
}

// Goes through ModeOfListIndex, so the choice depends on the list entry's mode, not its position.
bool TfrmTRKMain::BackupCheckChosen() const {
    return ModeOfListIndex(cbbMode->currentIndex()) == dtMissing;
}

void TfrmTRKMain::ShowBackupChoice() {
    // Shown only while idle with the missing-files mode chosen; during a scan or on a result it
    // stays hidden.
    FBackupChoice->setVisible(FFace == TFace::fcIdle && BackupCheckChosen());
}

// Returns false only after telling the user that no backup path is set; StartSearch then gives up
// before clearing the list.
bool TfrmTRKMain::AddBackupToRequest(TSearchRequest& Request) {
    const std::string& path = AppConfig.BackupCheckPath;
    if (path.empty()) {
        ShowMessageDlg(mtError, LangText("Message", "NoBackupCheck"), mbOK, this);
        return false;
    }
    // The error code keeps is_directory from throwing. A path that cannot be checked counts as not
    // a folder and so is read as a catalogue.
    std::error_code notFolder;
    if (std::filesystem::is_directory(path, notFolder)) {
        Request.BackupLocations = {path};
        return true;
    }
    // Not a folder: a catalogue, which the search reads first, off the window's thread.
    Request.BackupCatalogueReader = [path](std::string& Error) {
        TCatalogue catalogue;
        // On a failed read the lambda returns nullptr and leaves the reason in Error.
        return TCatalogue::ReadFile(path, catalogue, Error) ? catalogue.Content() : nullptr;
    };
    return true;
}

QString TfrmTRKMain::StatusText() const {
    switch (FFace) {
    case TFace::fcIdle:
        return LangText("Translation", "frmTRKMain.lblcaption.Caption");
    case TFace::fcScanning:
        return LangText("Translation", "frmTRKMain.lblinfo.caption");
    // The result face tells a stopped scan from a finished one through FCanceled, which
    // btnCancelClick sets and SearchStarted clears.
    default:
        return FCanceled ? LangText("Message", "scancancel", "Scan canceled")
                         : LangText("Message", "scancompleted", "Scan completed");
    }
}

void TfrmTRKMain::RefreshStatusTexts() {
    // While scanning the timer writes the status line; the other faces say where they are.
    if (FFace != TFace::fcScanning)
        lblinfo->setText(StatusText());
    FAnimation->setAccessibleName(StatusText());
    // A missing-files scan counts files and their total size, and any other mode counts groups and
    // files. Example: 2 groups of 3 files in 4 seconds fill the group, file and second phrases
    // with 2, 6 and 4.
    QString outcome = FPane->ScanMode() == dtMissing
                          ? MissingOutcomeText(FFoundFiles, FFoundBytes, FSeconds)
                          : ScanOutcomeText(FFoundGroups, FFoundFiles, FSeconds);
    // Example: 3 pictures left out append the separator and the plural text for 3 to the outcome
    // line.
    if (!FSkippedPictures.empty())
        outcome += QStringLiteral("  \u00B7  ") +
                   PluralLangText(QStringLiteral("Message"), QStringLiteral("PicturesLeftOut"),
                                  static_cast<std::int64_t>(FSkippedPictures.size()));
    lblc->setText(outcome);
    lblc->setToolTip(SkippedPicturesText());
}

// Example: 45 skipped pictures give 30 lines plus a closing ellipsis line. With none, the empty
// list joins to an empty string, so the tooltip is empty.
QString TfrmTRKMain::SkippedPicturesText() const {
    // Enough lines to show what went wrong; the command line lists them all.
    constexpr std::size_t kShown = 30;
    QStringList lines;
    for (std::size_t i = 0; i < FSkippedPictures.size() && i < kShown; ++i) {
        const TSkippedPicture& skipped = FSkippedPictures[i];
        // The starting key also covers psNotPicture, psNone and any reason the switch does not
        // list.
        const char* key = "PictureNotPicture";
        switch (skipped.Reason) {
        case psDamaged:
            key = "PictureDamaged";
            break;
        case psTooLarge:
            key = "PictureTooLarge";
            break;
        case psUnreadable:
            key = "PictureUnreadable";
            break;
        case psEmpty:
            key = "PictureEmpty";
            break;
        case psTimedOut:
            key = "PictureTimedOut";
            break;
        case psNotPicture:
        case psNone:
            break;
        }
        lines << QString::fromStdString(VisibleText(skipped.Path)) + QStringLiteral(": ") +
                     LangText("Message", key);
    }
    if (FSkippedPictures.size() > kShown)
        lines << QStringLiteral("\u2026");
    return lines.join(u'\n');
}

void TfrmTRKMain::ShowIdleState() {
    ApplyFace(TFace::fcIdle);
    lblinfo->setText(StatusText());
    FAnimation->ShowIdle();
}

void TfrmTRKMain::ShowScanningState() {
    ApplyFace(TFace::fcScanning);
    lblinfo->setText(StatusText());
}

void TfrmTRKMain::ShowResultState() {
    // Whole seconds, cut down rather than rounded: 2999 ms gives 2. A timer never started gives 0.
    FSeconds = FTickt.isValid() ? FTickt.elapsed() / 1000 : 0;
    const TDuplicateResult* result = FHolder->DuplicateResult();
    // LoadResults fills the list and returns its count; a null result leaves the list alone and
    // counts 0.
    FFoundFiles = LoadResults(result);
    FFoundGroups = static_cast<std::int64_t>(result ? result->size() : 0);
    // The byte total sums the size of every file in every group, so it is rebuilt from zero on
    // each result.
    FFoundBytes = 0;
    FSkippedPictures.clear();
    // Skipped pictures come from the holder only after a picture scan; other modes keep the list
    // empty.
    if (FPane->ScanMode() == dtPictures)
        FSkippedPictures = FHolder->LastStats().SkippedPictures;
    if (result)
        for (const TDuplicateGroup& group : *result)
            for (const TDuplicateFile* file : group)
                FFoundBytes += file->FileSize;
    // The face goes first, so RefreshStatusTexts words the status for the result face.
    ApplyFace(TFace::fcResult);
    RefreshStatusTexts();
}

void TfrmTRKMain::ShowOpenedResult(const QString& File, qint64 Groups, qint64 Files,
                                   qint64 Changed) {
    // The result face without the search's result: the list holds the file's.
    FFoundGroups = Groups;
    FFoundFiles = Files;
    FSeconds = 0;
    FSkippedPictures.clear();
    // RefreshStatusTexts sets the status, the accessible name and an empty tooltip; the outcome
    // line it writes is replaced below by the opened file's line.
    ApplyFace(TFace::fcResult);
    RefreshStatusTexts();
    const QString section = QStringLiteral("Results");
    QString outcome =
        GetLangText(section, QStringLiteral("Opened"), QStringLiteral("Result opened:")) + u' ' +
        QDir::toNativeSeparators(File);
    // Example: Changed = 3 appends the separator and the changed-files text with 3. Zero adds
    // nothing.
    if (Changed > 0)
        outcome += QStringLiteral(" \u00B7 ") +
                   FormatLangText(GetLangText(section, QStringLiteral("OpenedChanged"),
                                              QStringLiteral("%d files changed or gone since, "
                                                             "left unticked")),
                                  {Changed});
    lblc->setText(outcome);
}

void TfrmTRKMain::btnScanClick() {
    // Only the path box is checked here; StartSearch itself reads the locations from AppConfig.
    if (edPath->text().isEmpty()) {
        ShowMessageDlg(mtError, LangText("Message", "NoFolder"), mbOK, this);
        return;
    }
    StartSearch();
}

void TfrmTRKMain::StartSearch() {
    // No locations or no request ends the start without a message.
    if (AppConfig.includePath.empty())
        return;
    std::optional<TSearchRequest> request = SearchRequestOf(AppConfig);
    if (!request)
        return;
    if (request->Mode == dtPictures)
        request->PictureDecoder = TPictureReader::Shared();
    // A location that is gone would only show as "nothing found": name it, and scan the rest.
    QStringList missing;
    // Removes each location that is not a folder, or cannot be checked, and keeps its name for the
    // warning. Example: of 3 locations with 1 gone, the user is warned about it and 2 are scanned.
    std::erase_if(request->Locations, [&missing](const std::string& Location) {
        std::error_code error;
        if (std::filesystem::is_directory(Location, error))
            return false;
        missing << QString::fromStdString(VisibleText(Location));
        return true;
    });
    if (!missing.isEmpty())
        ShowMessageDlg(mtWarning,
                       LangText("Message", "LocationMissing") + u'\n' + missing.join(u'\n'), mbOK,
                       this);
    // If every location was gone, the warning is all the user gets and nothing is cleared.
    if (request->Locations.empty())
        return;
    // The backup is added last, so the missing-locations warning comes before any backup error.
    if (request->Mode == dtMissing && !AddBackupToRequest(*request))
        return;
    ClearFileList();
    // The pane's mode is set before the search, so SearchStarted, LoadResults and the face all go
    // by the mode of this search.
    FPane->SetScanMode(request->Mode);
    // A missing-files list has no copies to keep or delete, so its rows get no check boxes.
    FileModel()->SetTicking(request->Mode != dtMissing);
    // The window does not look at the answer (a search that is still running simply goes on).
    FHolder->FindDuplicateFiles(FRelay, *request);
}

void TfrmTRKMain::btnCancelClick() {
    // Set before Stop, so the finish message that follows is shown as a cancelled scan: the
    // animation stops without success and the status says canceled.
    FCanceled = true;
    FHolder->Stop();
}

void TfrmTRKMain::btnCanceDelClick() {
    // Returns to the idle face and empties the list, so the next search starts from an empty list.
    ShowIdleState();
    ClearFileList();
}

void TfrmTRKMain::ClearFileList() {
    FileModel()->ClearFileList();
}

int TfrmTRKMain::LoadResults(const TDuplicateResult* Result) {
    if (!Result)
        return 0;
    FileModel()->SetGroupColors(AppConfig.GroupColor1, AppConfig.GroupColor2);
    // Folder contents are handed over only for a folder scan; other modes pass nullptr.
    FileModel()->SetFolderContents(FPane->ScanMode() == dtFolders ? FHolder->FolderContents()
                                                                  : nullptr);
    LocalizeColumns();
    // After the captions: the picture columns are sized to them as they appear.
    FileModel()->SetPictures(FPane->ScanMode() == dtPictures);
    return FileModel()->LoadResults(*Result);
}

int TfrmTRKMain::GetCheckedCount() const {
    return FPane->GetCheckedCount();
}

void TfrmTRKMain::HandleSearchProgress(const TSearchProgressItem& Item) {
    const TSearchMessage& message = Item.Message;
    // The start message is not passed on: the timer starts only with it, and SearchStarted resets
    // FProgress right afterwards, which would drop anything taken before.
    if (message.Phase != spStart)
        FProgress.Take(Item, FTickt.isValid() ? FTickt.elapsed() : 0);
    switch (message.Phase) {
    case spStart:
        // The timer starts before SearchStarted, so every later elapsed time counts from the start
        // message.
        FTickt.start();
        SearchStarted();
        break;
    case spBeginCountFiles:
        FInfoMsg = LangText("Message", "BeginCountFiles");
        break;
    case spCountFiles:
        FInfoMsg = FormatLangText(LangText("Message", "CountFiles"), {message.Value});
        break;
    case spEndCountFiles:
        // Once counting ends the bar's maximum is known; it still stays busy until the first
        // hashed file raises gPos.
        g1->setValue(0);
        g1->setMaximum(FProgress.BarMaximum());
        FInfoMsg = FormatLangText(LangText("Message", "EndCountFiles"), {message.Value});
        break;
    case spHashFile:
        // A folded run of file names counts every file it stands for.
        gPos += Item.Count;
        // Language texts cannot end in a blank, so the window puts one before the path.
        FInfoMsg = LangText("Message", "HashFiles") + u' ' + QString::fromStdString(message.Text);
        break;
    case spBeginCountResult:
        FInfoMsg = LangText("Message", "CountResult");
        break;
    case spFinish:
        // An empty text means the search ended normally; any text is the reason it failed.
        if (message.Text.empty())
            SearchFinished();
        else
            SearchFailed(QString::fromStdString(VisibleText(message.Text)));
        break;
    default:
        break;
    }
}

void TfrmTRKMain::SearchStarted() {
    // Clears the cancel flag of the last scan, so this one reports as completed unless cancelled
    // again.
    FCanceled = false;
    ClearFileList();
    lblinfo->clear();
    FInfoMsg.clear();
    gPos = 0;
    // The flag given to Reset is true for the Md5, Missing and Folders modes and false for the
    // others.
    FProgress.Reset(FPane->ScanMode() == dtMd5 || FPane->ScanMode() == dtMissing ||
                    FPane->ScanMode() == dtFolders);
    lblProgress->clear();
    FAnimation->Start();
    tmrInfo.start();
    ShowScanningState();
    // Paints the scanning face at once rather than at the next event.
    repaint();
}

void TfrmTRKMain::SearchFinished() {
    g1->setValue(0);
    // A stopped scan must not look complete: its result may lack duplicates.
    FAnimation->Stop(!FCanceled);
    tmrInfo.stop();
    ShowResultState();
    // ApplyFace showed the operations panel for any result; here it is hidden again when the list
    // is empty or the scan was for missing files.
    pnlOp->setVisible(FileModel()->rowCount() > 0 && FPane->ScanMode() != dtMissing);
    // Delete starts disabled, even with ticked rows; the selection commands enable it through
    // UpdateDeleteButton.
    btnDel->setEnabled(false);
    pnlTop->update();
}

void TfrmTRKMain::SearchFailed(const QString& Reason) {
    g1->setValue(0);
    FAnimation->Stop(false);
    tmrInfo.stop();
    // Back to the idle face before the dialog, so the user can set a usable backup and start
    // again.
    ShowIdleState();
    // The only search that can fail before it starts is the backup check against a catalogue.
    ShowMessageDlg(mtError, LangText("Message", "BackupCheckUnusable") + u'\n' + Reason, mbOK,
                   this);
}

void TfrmTRKMain::tmrInfoTimer() {
    // Until the first progress text the status line keeps "getting ready".
    if (!FInfoMsg.isEmpty())
        lblinfo->setText(FInfoMsg);
    lblProgress->setText(FProgress.Text(FTickt.isValid() ? FTickt.elapsed() : 0));
    // The bar is busy while the files are walked and fills while they are compared.
    const bool hashing = gPos > 0 && FProgress.BarMaximum() > 0;
    g1->SetWaiting(!hashing);
    if (hashing) {
        g1->setMaximum(FProgress.BarMaximum());
        g1->setValue(FProgress.BarValue());
    }
}

// Fills the language's result text with three plural phrases, in the order groups, files, seconds.
QString ScanOutcomeText(std::int64_t Groups, std::int64_t Files, std::int64_t Seconds) {
    const QString section = QStringLiteral("Message");
    return FillLangText(LangText("Message", "searchresult"),
                        {PluralLangText(section, QStringLiteral("GroupCount"), Groups),
                         PluralLangText(section, QStringLiteral("FileCount"), Files),
                         PluralLangText(section, QStringLiteral("SecondCount"), Seconds)});
}

// Like ScanOutcomeText, but with files, their total size in the user's format and seconds, with no
// group count.
QString MissingOutcomeText(std::int64_t Files, std::int64_t Bytes, std::int64_t Seconds) {
    const QString section = QStringLiteral("Message");
    return FillLangText(LangText("Message", "MissingResult"),
                        {PluralLangText(section, QStringLiteral("FileCount"), Files),
                         QString::fromStdString(LocalizedFileSize(Bytes)),
                         PluralLangText(section, QStringLiteral("SecondCount"), Seconds)});
}
