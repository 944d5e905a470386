// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/backup/frmBackup.h"

#include "app/backup/BackupList.h"
#include "app/backup/RestoreRun.h"
#include "app/deletion/DeletedList.h"
#include "config/AppConfig.h"
#include "config/LangLiteral.h"
#include "config/TextFormat.h"
#include "gui/backup/BackupListDelegate.h"
#include "gui/toolkit/CaptionBar.h"
#include "gui/toolkit/DesktopOpener.h"
#include "gui/toolkit/ImgData.h"
#include "gui/toolkit/MessageDlg.h"
#include "gui/toolkit/SkinButton.h"
#include "gui/toolkit/SkinEdit.h"
#include "gui/toolkit/SkinLabel.h"
#include "gui/toolkit/SkinMessageBox.h"
#include "gui/toolkit/WaitNotice.h"
#include "platform/LocaleInfo.h"

#include <QBoxLayout>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QPointer>
#include <QShowEvent>
#include <QTreeWidget>

namespace {

// Language section for the captions and hints of controls.
const QString kTranslation = QStringLiteral("Translation");
// Column 0's archive path as raw bytes, apart from the date shown there, so a file name that does
// not decode is kept exact.
constexpr int kPathRole = Qt::UserRole + 1;

// The object name set here is what ControlKey builds language keys from and what Panel's style
// sheet selects.
template <class TControl> TControl* Named(TControl* Control, const char* Name) {
    Control->setObjectName(QLatin1String(Name));
    return Control;
}

// btnOpen with ".caption" gives "frmBackup.btnOpen.caption".
QString ControlKey(const QWidget* Control, const char* Suffix) {
    return QStringLiteral("frmBackup.") + Control->objectName() + QLatin1String(Suffix);
}

// Panel("pnltop", "bottom") gets "#pnltop { border-bottom: 1px solid ... }". The id selector keeps
// child widgets from taking the border, and WA_StyledBackground lets a plain QWidget paint it.
QWidget* Panel(const char* Name, const char* Edge) {
    auto* panel = Named(new QWidget, Name);
    panel->setAttribute(Qt::WA_StyledBackground);
    panel->setStyleSheet(QStringLiteral("#%1 { border-%2: 1px solid %3; }")
                             .arg(QLatin1String(Name), QLatin1String(Edge),
                                  TImgData::Instance().Palette().Border.name()));
    return panel;
}

/// "RestoreFailed" names the archive in place of "%s".
QString RestoreFailedText(const QString& Archive) {
    QString text = GetLangText(QStringLiteral("Message"), QStringLiteral("RestoreFailed"),
                               QStringLiteral("Some files of the backup \"%s\" could not be "
                                              "restored."));
    // Only the first "%s" is replaced; a translation without one gets the name appended in quotes.
    const qsizetype place = text.indexOf(QStringLiteral("%s"));
    if (place >= 0)
        return text.replace(place, 2, Archive);
    return text + QStringLiteral(" \"") + Archive + u'"';
}

/// A text with one "%d" filled with Count.
QString CountText(const char* Key, const char* Default, std::size_t Count) {
    QString text = LangText("Message", Key, Default);
    const qsizetype place = text.indexOf(QStringLiteral("%d"));
    const QString number = QString::number(Count);
    // Same fallback: "Files restored" with 5 becomes "Files restored 5".
    return place >= 0 ? text.replace(place, 2, number) : text + u' ' + number;
}

QString PathText(const std::string& Path) {
    // Decoded with the local 8-bit file name encoding, which QFile::encodeName reverses.
    return QFile::decodeName(QByteArray::fromStdString(Path));
}

// An archive goes first and its record after it: a record left alone is harmless, while an
// archive without its record would bring back files that the deletion had kept.
bool DeleteArchive(const std::string& Path) {
    // The && stops at a failed archive delete, so the record stays too.
    return DeleteFileNative(Path) && DeleteFileNative(TDeletedList::PathFor(Path));
}

} // namespace

TfrmBackup::TfrmBackup(QWidget* Parent, TWaitNotice* WaitNotice)
    : TSkinDialog(Parent), FWaitNotice(WaitNotice) {
    setObjectName(QStringLiteral("frmBackup"));
    // Without a shared notice the dialog makes its own, owned as its child.
    if (!FWaitNotice)
        FWaitNotice = new TWaitNotice(this);
    BuildControls();
    edPath->setText(QString::fromStdString(AppConfig.backPath));
}

TfrmBackup::~TfrmBackup() {
    // The worker writes only files of its own: the run stops it after the file at hand and
    // skips a question it waits on.
    if (FRestore) {
        // The dialog is going, so RestoreFinished will not close the notice; it is closed here.
        FRestore.reset();
        FWaitNotice->CloseNotice();
    }
}

void TfrmBackup::BuildControls() {
    const TSkinMetrics& metrics = TImgData::Instance().Metrics();
    // Three stacked parts: the top panel with the backup folder and Open, the list, and the bottom
    // panel with Restore and Delete.
    QWidget* pnltop = Panel("pnltop", "bottom");
    pnltop->setFixedHeight(70);
    lblBackup = Named(new TSkinLabel({}, TLabelRole::lrSecondary), "lblBackup");
    lblBackup->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    edPath = Named(new TSkinEdit, "edPath");
    // Read-only: the folder comes from the configuration, and Open only shows it on the desktop.
    edPath->setReadOnly(true);
    lblBackup->setBuddy(edPath); // names the box for screen readers
    btnOpen = Named(new TSkinButton(QStringLiteral("Open"), TButtonKind::bkSecondary), "btnOpen");
    auto* top = new QHBoxLayout(pnltop);
    top->setContentsMargins(2 * metrics.Grid, 0, 2 * metrics.Grid, 0);
    top->setSpacing(metrics.Grid);
    top->addWidget(lblBackup);
    top->addWidget(edPath, 1);
    top->addWidget(btnOpen);

    lvFiles = Named(new QTreeWidget, "lvFiles");
    lvFiles->setColumnCount(2);
    lvFiles->setRootIsDecorated(false);
    lvFiles->setUniformRowHeights(true);
    lvFiles->setSelectionMode(QAbstractItemView::SingleSelection);
    lvFiles->setFrameShape(QFrame::NoFrame);
    lvFiles->setStyleSheet(QStringLiteral("#lvFiles { border: none; }"));
    // The main window's list look: its row height, check boxes, colours and header.
    lvFiles->setItemDelegate(new TBackupListDelegate(lvFiles));
    // Mouse tracking and WA_Hover on the viewport give the delegate State_MouseOver for its hover
    // colour.
    lvFiles->setMouseTracking(true);
    lvFiles->viewport()->setAttribute(Qt::WA_Hover);
    lvFiles->setAllColumnsShowFocus(true);
    lvFiles->setIndentation(0);
    QHeaderView* head = lvFiles->header();
    head->setSectionsMovable(false);
    head->setHighlightSections(false);
    head->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    head->setFixedHeight(metrics.HeaderHeight);
    head->setStretchLastSection(false);
    // The date column takes the spare width; the size column fits its text.
    head->setSectionResizeMode(0, QHeaderView::Stretch);
    head->setSectionResizeMode(1, QHeaderView::ResizeToContents);

    QWidget* pnlbottom = Panel("pnlbottom", "top");
    pnlbottom->setFixedHeight(42 + metrics.Grid);
    btnRestore =
        Named(new TSkinButton(QStringLiteral("Restore"), TButtonKind::bkPrimary), "btnRestore");
    btnDelete =
        Named(new TSkinButton(QStringLiteral("Delete"), TButtonKind::bkDestructive), "btnDelete");
    auto* bottom = new QHBoxLayout(pnlbottom);
    bottom->setContentsMargins(2 * metrics.Grid, 0, 2 * metrics.Grid, 0);
    bottom->setSpacing(metrics.Grid);
    bottom->addStretch(1);
    bottom->addWidget(btnRestore);
    bottom->addWidget(btnDelete);

    auto* layout = new QVBoxLayout(ClientArea());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(pnltop);
    layout->addWidget(lvFiles, 1);
    layout->addWidget(pnlbottom);
    // Fixed client size; both action buttons wait for a checked row.
    ClientArea()->setFixedSize(637, 367);
    btnRestore->setEnabled(false);
    btnDelete->setEnabled(false);

    connect(btnOpen, &QPushButton::clicked, this, &TfrmBackup::btnOpenClick);
    connect(btnRestore, &QPushButton::clicked, this, &TfrmBackup::btnRestoreClick);
    connect(btnDelete, &QPushButton::clicked, this, &TfrmBackup::btnDeleteClick);
    // itemChanged comes with each check box change, so the buttons follow the checks.
    connect(lvFiles, &QTreeWidget::itemChanged, this, [this] { UpdateBackupButtons(); });
}

void TfrmBackup::showEvent(QShowEvent* Event) {
    TSkinDialog::showEvent(Event);
    // A spontaneous show, such as the window system restoring the window, keeps the list as it is;
    // only the program's own show relocalises and relists.
    if (Event->spontaneous())
        return;
    localize();
    ListBackups(AppConfig.backPath);
    edPath->setCursorPosition(0); // the start of a long folder in view
    // Focus goes to the list, so Space toggles the current row at once.
    lvFiles->setFocus();
}

void TfrmBackup::localize() {
    // Each text falls back to what the control shows now, and a hint falls back to the caption.
    QFont font(QString::fromStdString(GetLangFontName()));
    font.setPointSize(GetLangFontSize());
    setFont(font);
    CaptionBar()->SetTitle(GetLangText(kTranslation, QStringLiteral("frmBackup.Caption"), {}));
    setWindowTitle(CaptionBar()->Title()); // the task bar's and a screen reader's name
    for (TSkinButton* button : {btnOpen, btnRestore, btnDelete}) {
        const QString caption =
            GetLangText(kTranslation, ControlKey(button, ".caption"), button->text());
        button->setText(caption);
        button->setToolTip(GetLangText(kTranslation, ControlKey(button, ".Hint"), caption));
    }
    lblBackup->setText(
        GetLangText(kTranslation, ControlKey(lblBackup, ".Caption"), lblBackup->text()));
    const QString section = QStringLiteral("Message");
    // The first column shows when each backup was made, not a file name.
    lvFiles->setAccessibleName(
        GetLangText(kTranslation, ControlKey(lvFiles, ".Hint"), lvFiles->objectName()));
    // Header texts come from the message section, with no default.
    lvFiles->setHeaderLabels({GetLangText(section, QStringLiteral("BackupDate"), {}),
                              GetLangText(section, QStringLiteral("FileSize"), {})});
}

void TfrmBackup::ListBackups(const std::string& Folder) {
    // Signals are blocked and updates are off while filling, so itemChanged and repaints do not
    // fire for each row; UpdateBackupButtons runs once at the end.
    const QSignalBlocker quiet(lvFiles);
    lvFiles->setUpdatesEnabled(false);
    lvFiles->clear();
    // Earlier versions kept their archives in the configuration folder: still restorable.
    for (const TBackupInfo& archive :
         ::ListBackups({Folder, AppConfig.DataPath}, platform::NumberSeparators().Decimal)) {
        auto* row = new QTreeWidgetItem(lvFiles);
        row->setText(0, QString::fromStdString(DateTimeText(archive.DateTime)));
        row->setText(1, QString::fromStdString(LocalizedFileSize(archive.Size)));
        row->setData(0, kPathRole, QByteArray::fromStdString(archive.Path));
        // The tooltip shows the full path that the date stands for.
        row->setToolTip(0, QFile::decodeName(QByteArray::fromStdString(archive.Path)));
        row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
        row->setCheckState(0, Qt::Unchecked);
    }
    lvFiles->setUpdatesEnabled(true);
    UpdateBackupButtons();
}

std::string TfrmBackup::ArchivePath(const QTreeWidgetItem* Row) {
    return Row->data(0, kPathRole).toByteArray().toStdString();
}

std::vector<std::string> TfrmBackup::CheckedArchives() const {
    // Paths in list order, top to bottom.
    std::vector<std::string> paths;
    for (int i = 0; i < lvFiles->topLevelItemCount(); ++i)
        if (lvFiles->topLevelItem(i)->checkState(0) == Qt::Checked)
            paths.push_back(ArchivePath(lvFiles->topLevelItem(i)));
    return paths;
}

void TfrmBackup::UpdateBackupButtons() {
    // Delete needs only a checked row; Restore also needs no restore running.
    const bool any = !CheckedArchives().empty();
    btnDelete->setEnabled(any);
    // One restore at a time: the button comes back when the running one has ended.
    btnRestore->setEnabled(any && !Restoring());
}

void TfrmBackup::btnRestoreClick() {
    std::vector<std::string> archives = CheckedArchives();
    // Ignored while a restore runs or when nothing is checked.
    if (Restoring() || archives.empty())
        return;
    // Copied before archives is moved into the run, so DeleteCheckedArchives can still skip these
    // paths.
    FBeingRestored = {archives.begin(), archives.end()};
    FWaitNotice->ShowNotice(GetLangText(QStringLiteral("Message"), QStringLiteral("WaitRestore"),
                                        QStringLiteral("Restore files")));
    FRestore = std::make_unique<TRestoreRun>(std::move(archives), AppConfig.DataPath);
    // The QPointer lets the question skip a notice that is gone by the time it is asked.
    FRestore->SetConflictQuestion(
        [this, notice = QPointer<TWaitNotice>(FWaitNotice)](const std::string& Path) {
            // The question comes on top and readable; the notice waits behind it.
            if (notice)
                notice->StepBack();
            // Asked with the dialog as owner; the answer goes back to the run.
            const TConflictAnswer answer = AskConflict(Path, this);
            if (notice)
                notice->StepForward();
            return answer;
        });
    // Queued: the end handler destroys the run that sends the signal.
    connect(FRestore.get(), &TRestoreRun::Finished, this, &TfrmBackup::RestoreFinished,
            Qt::QueuedConnection);
    // Holder is the process whose deletion run the restore waits on; it fills the notice's %d.
    connect(FRestore.get(), &TRestoreRun::Waiting, this, [this](qint64 Holder) {
        FWaitNotice->SetText(CountText("WaitingForRun",
                                       "Waiting for the deletion run of process %d to end...",
                                       static_cast<std::size_t>(Holder)));
    });
    // Started after every connection is made, so no signal is missed.
    FRestore->Start();
    // Disables Restore for as long as the run lasts.
    UpdateBackupButtons();
}

void TfrmBackup::RestoreFinished() {
    // The run moves to a local, so FRestore is empty at once while Body() stays readable until
    // reset.
    std::unique_ptr<TRestoreRun> run = std::move(FRestore);
    FBeingRestored.clear();
    // Only what came back whole may go; an archive that failed stays, still checked.
    RemoveArchives(run->Body().RestoredArchives());
    FWaitNotice->CloseNotice();
    // When closing was asked for, no report is shown: the dialog goes at once.
    if (!FCloseAfterRestore)
        ReportRestoreEnd(run->Body());
    run.reset();
    UpdateBackupButtons();
    // Calls QDialog::reject directly, because this class's reject would set the flag again and
    // call Stop on a run that is already gone.
    if (FCloseAfterRestore)
        QDialog::reject();
}

TConflictAnswer TfrmBackup::AskConflict(const std::string& Path, QWidget* Owner) {
    // Modal. The three answers map to keep both, replace and skip, and any other result, closing
    // the box included, maps to skip.
    TSkinMessageBox box(Owner);
    box.SetType(mtConfirmation);
    box.SetTitle(MessageTitle(mtConfirmation));
    box.SetText(LangText("Message", "RestoreConflict",
                         "A different file now stands where a file of the backup belongs. "
                         "Keep both (the backup's copy comes back as \"name (restored)\"), "
                         "replace the file with the backup's copy, or skip it? The answer "
                         "holds for every such file of this restore.") +
                QStringLiteral("\n\n") + PathText(Path));
    // Yes comes first and is the default: keeping both loses nothing. Closing the box skips.
    box.SetButtons(mbYes | mbNo | mbCancel);
    box.Button(mbYes)->setText(LangText("Message", "RestoreKeepBoth", "Keep both"));
    box.Button(mbNo)->setText(LangText("Message", "RestoreReplace", "Replace"));
    box.Button(mbCancel)->setText(LangText("Message", "RestoreSkip", "Skip"));
    switch (box.Execute().Result) {
    case mrYes:
        return caKeepBoth;
    case mrNo:
        return caReplace;
    default:
        return caSkip;
    }
}

// One line with the count, then for each archive not completed a blank line, its failure line and
// what explains it: the error, an empty backup, files the deletion kept, and each skipped entry
// with its reason.
void TfrmBackup::ReportRestoreEnd(const TRestoreThread& Restore) {
    QStringList lines{CountText("RestoreCount", "Files restored: %d", Restore.RestoredFiles())};
    for (const TRestoreReport& report : Restore.Reports()) {
        if (report.Completed)
            continue;
        lines << QString() << RestoreFailedText(PathText(report.Archive));
        if (!report.Error.empty())
            lines << QString::fromStdString(report.Error);
        else if (report.Entries == 0)
            lines << LangText("Message", "RestoreEmpty", "The backup holds no files.");
        if (report.NotDeleted > 0)
            lines << CountText("RestoreNotDeleted",
                               "Files not restored because the deletion had kept them: %d",
                               report.NotDeleted);
        for (const TSkippedEntry& skipped : report.Skipped)
            lines << PathText(skipped.Name) + QStringLiteral(": ") +
                         QString::fromStdString(SkipReasonText(skipped.Reason));
    }
    // Error when the run failed, warning when anything followed the count line, else information:
    // three archives that all completed give a single line and an information box.
    const int type = Restore.Failure() ? mtError : lines.size() > 1 ? mtWarning : mtInformation;
    // The program's message box, but not waited for: the restore has ended, nothing depends
    // on the user reading this.
    auto* box = new TSkinMessageBox(this);
    // Deleted on close and opened without waiting, sized to fit its text.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->SetType(type);
    box->SetTitle(MessageTitle(type));
    box->SetText(lines.join(u'\n'));
    box->SetButtons(mbOK);
    box->adjustSize();
    box->setFixedSize(box->sizeHint());
    box->open();
}

void TfrmBackup::btnDeleteClick() {
    DeleteCheckedArchives();
}

void TfrmBackup::DeleteCheckedArchives() {
    lvFiles->setUpdatesEnabled(false);
    // The index moves on only when a row stays, because deleting a row shifts the next one into
    // its place.
    for (int index = 0; index < lvFiles->topLevelItemCount();) {
        QTreeWidgetItem* row = lvFiles->topLevelItem(index);
        const std::string path = ArchivePath(row);
        // An archive being restored stays until its restore has ended.
        if (row->checkState(0) == Qt::Checked && !FBeingRestored.contains(path) &&
            DeleteArchive(path))
            delete row;
        else
            ++index;
    }
    lvFiles->setUpdatesEnabled(true);
    UpdateBackupButtons();
}

void TfrmBackup::RemoveArchives(const std::vector<std::string>& Paths) {
    // Unlike Delete, the check state plays no part: every restored archive goes, with its record,
    // and a row whose delete fails stays listed.
    const std::set<std::string> done(Paths.begin(), Paths.end());
    for (int index = 0; index < lvFiles->topLevelItemCount();) {
        QTreeWidgetItem* row = lvFiles->topLevelItem(index);
        if (done.contains(ArchivePath(row)) && DeleteArchive(ArchivePath(row)))
            delete row;
        else
            ++index;
    }
}

void TfrmBackup::btnOpenClick() {
    const QString folder = edPath->text();
    // Only an existing folder is opened; FolderNoHandler is the message shown when nothing on the
    // desktop can open it.
    if (!folder.isEmpty() && QDir(folder).exists())
        OpenOnDesktop(QFile::encodeName(folder), this,
                      GetLangText(QStringLiteral("Message"), QStringLiteral("FolderNoHandler")));
}

void TfrmBackup::reject() {
    // Without a restore running, the dialog closes at once.
    if (!Restoring()) {
        TSkinDialog::reject();
        return;
    }
    // Closes when the worker has ended, after the file at hand.
    FCloseAfterRestore = true;
    FRestore->Stop();
}
