// SPDX-License-Identifier: GPL-3.0-or-later
// The results face's own tools: the filter, the order, the totals, the preview beside the
// list, ticking by folder, protecting a folder, and saving and opening a result.
#include "app/ProtectedFolders.h"
#include "app/ResultFile.h"
#include "app/SelectionRules.h"
#include "config/AppConfig.h"
#include "config/LangFormat.h"
#include "config/LangText.h"
#include "gui/mainwindow/FileListModel.h"
#include "gui/mainwindow/PreviewPanel.h"
#include "gui/mainwindow/ResultsBar.h"
#include "gui/mainwindow/ResultsView.h"
#include "gui/mainwindow/frmTRKMain.h"
#include "gui/toolkit/MessageDlg.h"
#include "gui/toolkit/SkinButton.h"
#include "gui/toolkit/SkinLabel.h"
#include "gui/toolkit/SkinPopupMenu.h"
#include "platform/KnownFolders.h"

#include <QBoxLayout>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QSplitter>
#include <algorithm>

namespace {

// Looks the key up in the Results section of the language file; when the translation lacks it, the
// built-in text, read as UTF-8, is shown instead.
QString Text(const char* Key, const char* Default) {
    return GetLangText(QStringLiteral("Results"), QLatin1String(Key), QString::fromUtf8(Default));
}

// One dialog serves both ways: saving accepts any name and suggests a file name, opening needs an
// existing file. A typed name without an extension gets .json added. A cancelled dialog returns an
// empty string, which both callers take as doing nothing.
QString ResultDialogFile(QWidget* Owner, bool Save) {
    QFileDialog dialog(Owner);
    dialog.setObjectName(Save ? QStringLiteral("dlgSaveResult") : QStringLiteral("dlgOpenResult"));
    dialog.setAcceptMode(Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(Save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(QStringLiteral("json"));
    dialog.setNameFilter(Text("ResultFiles", "Results") + QStringLiteral(" (*.json)"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    const QString documents = QString::fromStdString(platform::UserDir("DOCUMENTS"));
    // Starts in the user's documents folder when it exists, otherwise in the home folder.
    dialog.setDirectory(QDir(documents).exists() ? documents : QDir::homePath());
    if (Save)
        dialog.selectFile(QStringLiteral("tarnwick-result.json"));
    if (dialog.exec() != QDialog::Accepted)
        return {};
    // value(0) gives an empty string rather than reading past the end when nothing was selected.
    return dialog.selectedFiles().value(0);
}

} // namespace

// The results bar sits above a splitter with the list on the left and the preview on the right.
// Only the list takes extra width, so the preview keeps its size when the window grows. Panes
// cannot be collapsed, so neither can be dragged away to nothing. vtfile and FModel must already
// exist, because the list is moved into the splitter and the model gets the protected folders
// here. The bar starts hidden, and the preview follows the saved setting.
QWidget* TfrmTRKMain::BuildResultsArea() {
    auto* area = new QWidget;
    area->setObjectName(QStringLiteral("pnlResultsArea"));
    pnlResults = new TResultsBar;
    pnlPreview = new TPreviewPanel;
    splResults = new QSplitter(Qt::Horizontal);
    splResults->setObjectName(QStringLiteral("splResults"));
    splResults->setChildrenCollapsible(false);
    splResults->addWidget(vtfile);
    splResults->addWidget(pnlPreview);
    splResults->setStretchFactor(0, 1);
    splResults->setStretchFactor(1, 0);
    auto* column = new QVBoxLayout(area);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(pnlResults);
    column->addWidget(splResults, 1);
    pnlResults->hide();
    pnlResults->SetPreviewOn(AppConfig.ShowPreview);
    pnlPreview->setVisible(AppConfig.ShowPreview);
    FModel->SetProtectedFolders(ProtectedFolders());
    return area;
}

// Must run after BuildResultsArea, because it connects the bar, the list and the model that
// function creates. The order travels both ways: the bar asks the list to sort, and the list
// reports its order back to the bar.
void TfrmTRKMain::ConnectResults() {
    // The tools belong to the result face, which btnBack is shown on alone.
    btnBack->installEventFilter(this);
    connect(pnlResults, &TResultsBar::FilterChanged, this, [this](const QString& Text) {
        // A new filter can hide or reveal the focused row, so the preview is refreshed with it.
        FModel->SetFilter(Text);
        PreviewFocusedRow();
    });
    connect(pnlResults, &TResultsBar::OrderChosen, vtfile, &TResultsView::ApplyOrder);
    connect(vtfile, &TResultsView::OrderChanged, pnlResults, &TResultsBar::ShowOrder);
    connect(pnlResults, &TResultsBar::PreviewToggled, this, &TfrmTRKMain::ShowPreviewPanel);
    connect(pnlResults, &TResultsBar::SaveClicked, this, &TfrmTRKMain::SaveResults);
    connect(pnlResults, &TResultsBar::OpenClicked, this, &TfrmTRKMain::OpenResults);
    connect(FModel, &TFileListModel::TotalsChanged, this, &TfrmTRKMain::UpdateTotals);
    // The settings may have changed the protected folders since the last list, from any of
    // the places the settings window opens.
    const auto followProtection = [this] {
        if (FModel->ProtectedFolders() != ProtectedFolders())
            FModel->SetProtectedFolders(ProtectedFolders());
    };
    connect(FModel, &QAbstractItemModel::rowsInserted, this, followProtection);
    connect(FModel, &QAbstractItemModel::modelReset, this, followProtection);
    connect(vtfile, &TResultsView::TickAllButFirstRequested, this, &TfrmTRKMain::TickAllButFirst);
    connect(vtfile, &QAbstractItemView::doubleClicked, this, &TfrmTRKMain::OpenRow);
    connect(vtfile->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TfrmTRKMain::PreviewFocusedRow);
    connect(FModel, &QAbstractItemModel::modelReset, this, &TfrmTRKMain::PreviewFocusedRow);
    connect(pmPop, &QMenu::aboutToShow, this, &TfrmTRKMain::pmPopAboutToShow);
    connect(pmPop, &TSkinPopupMenu::entryClicked, this, &TfrmTRKMain::pmPopFolderItemClick);
    // Fills the bar once now, since the model only signals later changes.
    UpdateTotals();
}

void TfrmTRKMain::UpdateTotals() {
    pnlResults->SetTotals(FModel->Totals());
}

void TfrmTRKMain::ShowPreviewPanel(bool On) {
    // The choice is kept in AppConfig, so the next start shows or hides the preview the same way.
    AppConfig.ShowPreview = On;
    pnlPreview->setVisible(On);
    PreviewFocusedRow();
}

void TfrmTRKMain::PreviewFocusedRow() {
    // A hidden panel loads nothing. ShowPreviewPanel catches up by calling this again once the
    // panel is shown.
    if (!pnlPreview->isVisible())
        return;
    const QModelIndex current = vtfile->currentIndex();
    // A missing or out-of-range current row gives nullptr, which clears the preview.
    pnlPreview->ShowFile(current.isValid() && current.row() < FModel->rowCount()
                             ? FModel->ItemData(current.row()).DupFile
                             : nullptr);
}

void TfrmTRKMain::OpenRow(const QModelIndex& Index) {
    if (!Index.isValid() || Index.row() >= FModel->rowCount())
        return;
    // The context menu's Open acts on the selected row: the one double-clicked.
    vtfile->setCurrentIndex(Index.siblingAtColumn(0));
    pmPopItemClick(1);
}

void TfrmTRKMain::TickAllButFirst() {
    // Does nothing on an empty list or while a run works on the rows.
    if (FModel->rowCount() == 0 || DeletionRunning())
        return;
    // The first of each group as the list shows it, not as it was found.
    std::vector<TItemRow> rows = FModel->ShownItemRows();
    ::TickAllButFirst(rows);
    // The rows went out in shown order, so they come back through the shown-order setter. The
    // plain ApplyChecks would pair them with the wrong rows.
    FModel->ApplyShownChecks(rows);
    UpdateDeleteButton();
}

void TfrmTRKMain::TickFolderOfSelectedRow(bool Tick, bool WithSubfolders) {
    const int row = vtfile->SelectedRow();
    if (row < 0 || row >= FModel->rowCount() || DeletionRunning())
        return;
    // Copied before the row list is fetched. TickFolder then walks every row, including those the
    // filter hides, not only the shown ones.
    const std::string folder(FModel->ItemData(row).DupFile->Folder());
    std::vector<TItemRow> rows = FModel->ItemRows();
    TickFolder(rows, folder, Tick, WithSubfolders);
    FModel->ApplyChecks(rows);
    UpdateDeleteButton();
}

void TfrmTRKMain::ProtectFolderOfSelectedRow() {
    const int row = vtfile->SelectedRow();
    if (row < 0 || row >= FModel->rowCount())
        return;
    // Normalised so that the same folder written two ways is stored once. A folder already in the
    // list is not added again.
    const std::string folder = NormalPathLexically(FModel->ItemData(row).DupFile->Folder());
    if (std::find(AppConfig.ProtectedFolders.begin(), AppConfig.ProtectedFolders.end(), folder) ==
        AppConfig.ProtectedFolders.end())
        AppConfig.ProtectedFolders.push_back(folder);
    FModel->SetProtectedFolders(ProtectedFolders());
    UpdateDeleteButton();
}

std::vector<std::string> TfrmTRKMain::ProtectedFolders() const {
    // The folders from the settings come first, followed by those saved with an opened result. The
    // same folder may appear in both.
    std::vector<std::string> folders = AppConfig.ProtectedFolders;
    folders.insert(folders.end(), FResultProtected.begin(), FResultProtected.end());
    return folders;
}

void TfrmTRKMain::SaveResults() {
    // A list with no rows has nothing to save.
    if (FModel->IndexCount() == 0)
        return;
    const QString file = ResultDialogFile(this, true);
    if (!file.isEmpty())
        SaveResultsTo(file);
}

void TfrmTRKMain::OpenResults() {
    if (DeletionRunning())
        return;
    const QString file = ResultDialogFile(this, false);
    if (!file.isEmpty())
        OpenResultsFrom(file);
}

bool TfrmTRKMain::SaveResultsTo(const QString& File) {
    std::string error;
    // encodeName turns the name into the local 8-bit file name encoding. The saved file keeps the
    // scan mode and both kinds of protected folders.
    if (SaveResultFile(QFile::encodeName(File).toStdString(), FModel->ItemRows(), FScanMode,
                       ProtectedFolders(), error))
        return true;
    ShowMessageDlg(mtError,
                   Text("SaveFailed", "The result could not be saved:") + u' ' +
                       QString::fromStdString(error),
                   mbOK, this);
    return false;
}

bool TfrmTRKMain::OpenResultsFrom(const QString& File) {
    if (DeletionRunning())
        return false;
    // Loaded into a fresh object first, so a failed open leaves the current list and the previous
    // result untouched.
    auto loaded = std::make_unique<TLoadedResult>();
    std::string error;
    if (!LoadResultFile(QFile::encodeName(File).toStdString(), *loaded, error)) {
        ShowMessageDlg(mtError,
                       Text("OpenFailed", "The result could not be opened:") + u' ' +
                           QString::fromStdString(error),
                       mbOK, this);
        return false;
    }
    // The rows of the list before point into the records about to go: empty it first.
    FModel->ClearFileList();
    // FOpenedResult owns the records the new rows point into, so it must stay alive as long as the
    // list shows them.
    FOpenedResult = std::move(loaded);
    FScanMode = FOpenedResult->Mode;
    FResultProtected = FOpenedResult->ProtectedFolders;
    FModel->SetProtectedFolders(ProtectedFolders());
    FModel->SetGroupColors(AppConfig.GroupColor1, AppConfig.GroupColor2);
    FModel->LoadResults(FOpenedResult->Result);
    std::vector<TItemRow> rows = FModel->ItemRows();
    std::int64_t changed = 0;
    // Changed, Refused and Checked are matched to rows by index. An entry past the end of a
    // shorter vector counts as false or empty. A row saved as ticked but changed since stays
    // unticked: Checked true and Changed true give Checked false, and the row adds one to the
    // changed count.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const bool isChanged = i < FOpenedResult->Changed.size() && FOpenedResult->Changed[i];
        if (isChanged) {
            FModel->SetChanged(i, true);
            ++changed;
        }
        // A group that cannot be one (sizes or digests differ ...) says why on each row.
        if (i < FOpenedResult->Refused.size() && !FOpenedResult->Refused[i].empty())
            FModel->SetFailure(i, QString::fromStdString(FOpenedResult->Refused[i]));
        rows[i].Checked =
            !isChanged && i < FOpenedResult->Checked.size() && FOpenedResult->Checked[i];
    }
    FModel->ApplyChecks(rows, true);
    // The result face without the search's result: the list holds the file's.
    FFoundGroups = static_cast<std::int64_t>(FOpenedResult->Result.size());
    FFoundFiles = static_cast<std::int64_t>(rows.size());
    // An opened result has no search time, so the elapsed seconds start at zero.
    FSeconds = 0;
    ApplyFace(TFace::fcResult);
    RefreshStatusTexts();
    // The path is shown with the platform's separators. With three changed rows the line reads
    // like "Result opened: <path> · 3 files changed or gone since, left unticked".
    QString outcome = Text("Opened", "Result opened:") + u' ' + QDir::toNativeSeparators(File);
    if (changed > 0)
        outcome +=
            QStringLiteral(" \u00B7 ") +
            FormatLangText(Text("OpenedChanged", "%d files changed or gone since, left unticked"),
                           {changed});
    lblc->setText(outcome);
    // The ticks just applied decide whether the delete button is enabled.
    UpdateDeleteButton();
    return true;
}
