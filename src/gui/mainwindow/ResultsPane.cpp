// SPDX-License-Identifier: GPL-3.0-or-later
// The results pane holds the list of duplicate groups and what works on it:
// - the list (TResultsView) over its model (TFileListModel, whose order and filter are
//   TResultsOrder's), the bar above it (filter, order, totals, preview, save, open) and the
//   preview beside it;
// - the Keep-one menu with Invert selection, and the context menu: open, properties, show in
//   folder, tick or untick by folder, protect a folder, the CSV export;
// - saving the listed result and opening a saved one.
// Deleting and hard-linking are the window's: the pane asks for them by signal, and the
// window locks the pane while its run works on the rows.
#include "gui/mainwindow/ResultsPane.h"

#include "app/deletion/ProtectedFolders.h"
#include "app/results/CsvExport.h"
#include "app/results/ResultFile.h"
#include "app/results/SelectionRules.h"
#include "config/AppConfig.h"
#include "config/LangFormat.h"
#include "config/LangLiteral.h"
#include "config/LangText.h"
#include "gui/mainwindow/FileListModel.h"
#include "gui/mainwindow/PreviewPanel.h"
#include "gui/mainwindow/ResultsBar.h"
#include "gui/mainwindow/ResultsView.h"
#include "gui/mainwindow/ShellActions.h"
#include "gui/toolkit/MessageDlg.h"
#include "gui/toolkit/SkinPopupMenu.h"
#include "gui/toolkit/StockDialog.h"
#include "platform/KnownFolders.h"

#include <QBoxLayout>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLocale>
#include <QSet>
#include <QSplitter>
#include <algorithm>

namespace {

constexpr int kKeepOneTag = 0;
constexpr int kInvertTag = 2;

struct TMenuEntry {
    int Tag;
    const char* Key;
};

constexpr TMenuEntry kKeepOneEntries[] = {
    {1, "ppmLastCreate"}, {2, "ppmFirstCreate"}, {3, "-"},
    {4, "ppmLastWrite"},  {5, "ppmFirstWrite"},
};

constexpr TMenuEntry kPopEntries[] = {
    {1, "ppmExecute"}, {2, "ppmFileProperties"}, {3, "ppmOpen"}, {4, "-"}, {5, "ppmDelete"},
    {6, "-"},          {7, "ppmExport"},
};

/// Entries after the original ones, with captions of their own when a language lacks them.
struct TExtraEntry {
    int Tag;
    const char* Key;
    const char* Default;
};

// The path and protected-folder rules, then the date rule that settles their ties (tie tags
// are the date rule's tag plus kTieBreakBase).
constexpr int kTieBreakBase = 20;
constexpr TExtraEntry kKeepOneExtra[] = {
    {7, "ppmKeepProtected", "Keep the file in a protected folder"},
    {8, "ppmKeepShortest", "Keep the file with the shortest path"},
    {9, "ppmKeepLongest", "Keep the file with the longest path"},
    {10, "ppmKeepLargestPicture", "Keep the largest picture"},
};
constexpr TExtraEntry kTieBreaks[] = {
    {kTieBreakBase + 4, "ppmTieLastWrite", "When equal: keep the newest modified"},
    {kTieBreakBase + 5, "ppmTieFirstWrite", "When equal: keep the oldest modified"},
    {kTieBreakBase + 1, "ppmTieLastCreate", "When equal: keep the newest created"},
    {kTieBreakBase + 2, "ppmTieFirstCreate", "When equal: keep the oldest created"},
};

enum TPopTag { ptExecute = 1, ptProperties = 2, ptShowInFolder = 3, ptDelete = 5, ptExport = 7 };

enum TFolderTag {
    ftTickFolder = 10,
    ftTickTree = 11,
    ftUntickFolder = 12,
    ftUntickTree = 13,
    ftProtectFolder = 14,
    ftHardLink = 15,
    ftShareStorage = 16,
};
constexpr TExtraEntry kPopExtra[] = {
    {ftTickFolder, "ppmTickFolder", "Tick every file in this folder"},
    {ftTickTree, "ppmTickTree", "Tick every file in this folder and its subfolders"},
    {ftUntickFolder, "ppmUntickFolder", "Untick every file in this folder"},
    {ftUntickTree, "ppmUntickTree", "Untick every file in this folder and its subfolders"},
    {ftProtectFolder, "ppmProtectFolder", "Protect this folder"},
    {ftHardLink, "ppmHardLink", "Replace the ticked files with hard links"},
    {ftShareStorage, "ppmShareStorage",
     "Share storage: let the ticked files use the kept copies' space"},
};

// More windows than this at once from one click are asked about first.
constexpr qsizetype kManyAtOnce = 10;

QString ResultDialogFile(QWidget* Owner, bool Save) {
    QFileDialog dialog(Owner);
    dialog.setObjectName(Save ? QStringLiteral("dlgSaveResult") : QStringLiteral("dlgOpenResult"));
    dialog.setAcceptMode(Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(Save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(QStringLiteral("json"));
    dialog.setNameFilter(LangText("Results", "ResultFiles", "Results") +
                         QStringLiteral(" (*.json)"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    const QString documents = QString::fromStdString(platform::UserDir("DOCUMENTS"));
    dialog.setDirectory(QDir(documents).exists() ? documents : QDir::homePath());
    if (Save)
        dialog.selectFile(QStringLiteral("tarnwick-result.json"));
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles().value(0);
}

template <class TControl> TControl* Named(TControl* Control, const char* Name) {
    Control->setObjectName(QLatin1String(Name));
    return Control;
}

} // namespace

QString CsvFileName(const QDate& Day) {
    return QStringLiteral("tarnwick-") + Day.toString(Qt::ISODate) + QStringLiteral(".csv");
}

TResultsPane::TResultsPane(QWidget* Parent) : QWidget(Parent) {
    setObjectName(QStringLiteral("pnlResultsArea"));
    BuildControls();
    ConnectControls();
}

TResultsPane::~TResultsPane() = default;

void TResultsPane::BuildControls() {
    FModel = new TFileListModel(this);
    vtfile = new TResultsView;
    vtfile->SetFileModel(FModel);
    pnlResults = new TResultsBar;
    pnlPreview = new TPreviewPanel;
    splResults = new QSplitter(Qt::Horizontal);
    splResults->setObjectName(QStringLiteral("splResults"));
    splResults->setChildrenCollapsible(false);
    splResults->addWidget(vtfile);
    splResults->addWidget(pnlPreview);
    splResults->setStretchFactor(0, 1);
    splResults->setStretchFactor(1, 0);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(pnlResults);
    column->addWidget(splResults, 1);
    pnlResults->hide();
    pnlResults->SetPreviewOn(AppConfig.ShowPreview);
    pnlPreview->setVisible(AppConfig.ShowPreview);
    FModel->SetProtectedFolders(ProtectedFolders());
    pmKeepOne = Named(new TSkinPopupMenu(this), "pmKeepOne");
    pmPop = Named(new TSkinPopupMenu(this), "pmPop");
}

void TResultsPane::ConnectControls() {
    connect(FModel, &TFileListModel::CheckedCountChanged, this, &TResultsPane::vtfileItemCheck);
    connect(pmKeepOne, &TSkinPopupMenu::entryClicked, this, &TResultsPane::pmKeepOneItemClick);
    vtfile->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(vtfile, &QWidget::customContextMenuRequested, this, &TResultsPane::vtfileContextMenu);
    pmPop->SetBeforePopup([this] { return pmPopBeforPopup(); });
    connect(pmPop, &TSkinPopupMenu::entryClicked, this, &TResultsPane::pmPopItemClick);
    connect(pnlResults, &TResultsBar::FilterChanged, this, [this](const QString& Text) {
        FModel->SetFilter(Text);
        PreviewFocusedRow();
    });
    connect(pnlResults, &TResultsBar::OrderChosen, vtfile, &TResultsView::ApplyOrder);
    connect(vtfile, &TResultsView::OrderChanged, pnlResults, &TResultsBar::ShowOrder);
    connect(FModel, &TFileListModel::PicturesChanged, pnlResults, &TResultsBar::SetPictureOrders);
    connect(pnlResults, &TResultsBar::PreviewToggled, this, &TResultsPane::ShowPreviewPanel);
    connect(pnlResults, &TResultsBar::SaveClicked, this, &TResultsPane::SaveResults);
    connect(pnlResults, &TResultsBar::OpenClicked, this, &TResultsPane::OpenResults);
    connect(FModel, &TFileListModel::TotalsChanged, this, &TResultsPane::UpdateTotals);
    // The settings may have changed the protected folders since the last list, from any of
    // the places the settings window opens.
    const auto followProtection = [this] {
        if (FModel->ProtectedFolders() != ProtectedFolders())
            FModel->SetProtectedFolders(ProtectedFolders());
    };
    connect(FModel, &QAbstractItemModel::rowsInserted, this, followProtection);
    connect(FModel, &QAbstractItemModel::modelReset, this, followProtection);
    connect(vtfile, &TResultsView::TickAllButFirstRequested, this, &TResultsPane::TickAllButFirst);
    connect(vtfile, &QAbstractItemView::doubleClicked, this, &TResultsPane::OpenRow);
    connect(vtfile->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TResultsPane::PreviewFocusedRow);
    connect(FModel, &QAbstractItemModel::modelReset, this, &TResultsPane::PreviewFocusedRow);
    connect(pmPop, &QMenu::aboutToShow, this, &TResultsPane::pmPopAboutToShow);
    connect(pmPop, &TSkinPopupMenu::entryClicked, this, &TResultsPane::pmPopFolderItemClick);
    UpdateTotals();
}

int TResultsPane::GetCheckedCount() const {
    return FModel->GetCheckedCount();
}

void TResultsPane::SetKeepOneAnchor(QWidget* Button, QWidget* Bar) {
    FKeepOneButton = Button;
    FKeepOneBar = Bar;
}

void TResultsPane::SetLocked(bool Locked) {
    FLocked = Locked;
}

void TResultsPane::vtfileItemCheck(int CheckedCount) {
    emit TickedCountChanged(CheckedCount);
}

void TResultsPane::BuildPopupMenus() {
    // Called last on every language switch, after the window's captions: the results bar's
    // own texts and hints come after them, so nothing overwrites the bar's hints.
    pnlResults->Localize();
    LocalizeList();
    // QMenu::clear(): the menus hold plain entries only, and TSkinPopupMenu::Clear reads the
    // entries it has just deleted.
    pmKeepOne->clear();
    // A key the language file lacks shows itself on this menu...
    for (const TMenuEntry& entry : kKeepOneEntries)
        pmKeepOne->AddEntry(LangText("Translation", entry.Key, QLatin1String(entry.Key)),
                            entry.Tag);
    pmKeepOne->AddEntry(QStringLiteral("-"), 6);
    for (const TExtraEntry& entry : kKeepOneExtra)
        pmKeepOne->AddEntry(LangText("Translation", entry.Key, QString::fromUtf8(entry.Default)),
                            entry.Tag);
    pmKeepOne->AddEntry(QStringLiteral("-"), kTieBreakBase);
    for (const TExtraEntry& entry : kTieBreaks)
        pmKeepOne->AddRadioEntry(
            LangText("Translation", entry.Key, QString::fromUtf8(entry.Default)), entry.Tag,
            entry.Tag == kTieBreakBase + FKeepOneTieBreak);
    // ...and a separator on the context menu.
    pmPop->clear();
    for (const TMenuEntry& entry : kPopEntries)
        pmPop->AddEntry(LangText("Translation", entry.Key, QStringLiteral("-")), entry.Tag);
    for (const TExtraEntry& entry : kPopExtra) {
        if (entry.Tag == ftTickFolder || entry.Tag == ftProtectFolder)
            pmPop->AddEntry(QStringLiteral("-"), entry.Tag == ftTickFolder ? 8 : 9);
        pmPop->AddEntry(LangText("Translation", entry.Key, QString::fromUtf8(entry.Default)),
                        entry.Tag);
    }
}

void TResultsPane::LocalizeList() {
    // The totals line is worded anew at once, not at the next tick, and the list's sizes
    // and dates follow the language: the user's own formats where the system speaks it.
    const QLocale chosen(
        LanguageLocaleName(GetLangText(QStringLiteral("Translation"), QStringLiteral("LangCode"))));
    FModel->SetDisplayLocale(chosen.language() == QLocale::system().language()
                                 ? std::string()
                                 : chosen.name().toStdString());
    UpdateTotals();
}

void TResultsPane::vtfileContextMenu(const QPoint& Position) {
    pmPop->PopupAt(vtfile->viewport()->mapToGlobal(Position));
}

bool TResultsPane::pmPopBeforPopup() {
    if (FModel->rowCount() == 0 || vtfile->SelectedRow() < 0)
        return false;
    if (QAction* entry = pmPop->EntryByTag(ptDelete))
        entry->setEnabled(
            DeleteButtonEnabled(static_cast<std::size_t>(GetCheckedCount()), FLocked));
    return true;
}

void TResultsPane::pmPopAboutToShow() {
    // Delete says what it acts on: the ticked files, not the row under the mouse.
    const int checked = GetCheckedCount();
    if (QAction* entry = pmPop->EntryByTag(ptDelete))
        entry->setText(FormatLangText(LangText("Translation", "ppmDeleteTicked",
                                               QStringLiteral("Delete the %d ticked files")),
                                      {checked}));
    for (int tag : {ftHardLink, ftShareStorage})
        if (QAction* entry = pmPop->EntryByTag(tag))
            entry->setEnabled(checked > 0 && !FLocked);
    for (int tag : {ftTickFolder, ftTickTree, ftUntickFolder, ftUntickTree})
        if (QAction* entry = pmPop->EntryByTag(tag))
            entry->setEnabled(!FLocked);
}

void TResultsPane::pmPopItemClick(int Tag) {
    const int row = vtfile->SelectedRow();
    if (row < 0 || row >= FModel->rowCount())
        return;
    switch (Tag) {
    case ptExecute:
    case ptShowInFolder:
        OpenSelectedFiles(Tag);
        break;
    case ptProperties:
        // The bytes as scanned: decoding a name that is not UTF-8 would lose it.
        ShowFileProperties(QByteArray::fromStdString(FModel->ItemData(row).DupFile->FileName()),
                           this);
        break;
    case ptDelete:
        emit DeleteRequested();
        break;
    case ptExport:
        ExportToCsv();
        break;
    default:
        break;
    }
}

void TResultsPane::OpenSelectedFiles(int Tag) {
    // Every selected file; a folder is shown once however many of its files are chosen.
    QList<QByteArray> targets;
    QSet<QByteArray> folders;
    for (int each : vtfile->SelectedRows()) {
        const auto target = QByteArray::fromStdString(FModel->ItemData(each).DupFile->FileName());
        const QByteArray folder = target.left(target.lastIndexOf('/') + 1);
        if (Tag == ptShowInFolder && folders.contains(folder))
            continue;
        folders.insert(folder);
        targets << target;
    }
    if (targets.size() > kManyAtOnce &&
        ShowMessageDlg(
            mtConfirmation,
            FormatLangText(GetLangText(QStringLiteral("Message"), QStringLiteral("OpenMany"),
                                       QStringLiteral("Windows to open: %d. Open them all?")),
                           {targets.size()}),
            mbYes | mbNo, this) != mrYes)
        return;
    for (const QByteArray& target : targets)
        Tag == ptExecute ? OpenWithDefaultProgram(target, this) : ShowInFolder(target, this);
}

void TResultsPane::pmPopFolderItemClick(int Tag) {
    switch (Tag) {
    case ftTickFolder:
    case ftTickTree:
    case ftUntickFolder:
    case ftUntickTree:
        TickFolderOfSelectedRow(Tag == ftTickFolder || Tag == ftTickTree,
                                Tag == ftTickTree || Tag == ftUntickTree);
        break;
    case ftProtectFolder:
        ProtectFolderOfSelectedRow();
        break;
    case ftHardLink:
        emit HardLinkRequested();
        break;
    case ftShareStorage:
        emit ShareStorageRequested();
        break;
    default:
        break;
    }
}

void TResultsPane::btnSelInsteadClick(int Tag) {
    if (Tag == kKeepOneTag)
        pmKeepOneOpen();
    else if (Tag == kInvertTag)
        InvertSelection();
}

void TResultsPane::pmKeepOneOpen() {
    if (FModel->rowCount() == 0)
        return;
    // The menu's bottom edge lies on the bottom bar's top edge, its left edge under the
    // button's: it opens upward from the button.
    const QWidget* button = FKeepOneButton ? FKeepOneButton : static_cast<QWidget*>(vtfile);
    const QWidget* bar = FKeepOneBar ? FKeepOneBar : static_cast<QWidget*>(this);
    pmKeepOne->PopupUpward(
        QPoint(button->mapToGlobal(QPoint(0, 0)).x(), bar->mapToGlobal(QPoint(0, 0)).y()));
    emit TickedCountChanged(GetCheckedCount());
}

void TResultsPane::InvertSelection() {
    std::vector<TItemRow> rows = FModel->ItemRows();
    ::InvertSelection(rows);
    FModel->ApplyChecks(rows);
    emit TickedCountChanged(GetCheckedCount());
}

void TResultsPane::pmKeepOneItemClick(int Tag) {
    if (Tag > kTieBreakBase) {
        FKeepOneTieBreak = Tag - kTieBreakBase;
        return;
    }
    TKeepOneRule rule{};
    if (FModel->rowCount() == 0 || !KeepOneRuleOfTag(Tag, rule))
        return;
    std::vector<TItemRow> rows = FModel->ItemRows();
    if (rule == krInProtected || rule == krShortestPath || rule == krLongestPath ||
        rule == krLargestPicture)
        KeepOne(rows, rule, static_cast<TKeepOneRule>(FKeepOneTieBreak));
    else
        KeepOne(rows, rule);
    FModel->ApplyChecks(rows);
    emit TickedCountChanged(GetCheckedCount());
}

void TResultsPane::ExportToCsv() {
    if (FModel->rowCount() == 0)
        return;
    // Made on first use: a file dialog starts a folder watcher of its own.
    if (!dlgSave1) {
        dlgSave1 = new QFileDialog(this);
        dlgSave1->setObjectName(QStringLiteral("dlgSave1"));
        dlgSave1->setAcceptMode(QFileDialog::AcceptSave);
        dlgSave1->setDefaultSuffix(QStringLiteral("csv"));
        dlgSave1->setNameFilter(QStringLiteral("csv (*.csv)"));
        // The skin's own dialog, the same on every desktop.
        dlgSave1->setOption(QFileDialog::DontUseNativeDialog);
        PrepareStockDialog(dlgSave1, window());
        const QString documents = QString::fromStdString(platform::UserDir("DOCUMENTS"));
        dlgSave1->setDirectory(QDir(documents).exists() ? documents : QDir::homePath());
    }
    // A dated name, so that lists saved on different days do not overwrite each other.
    dlgSave1->selectFile(CsvFileName(QDate::currentDate()));
    if (dlgSave1->exec() != QDialog::Accepted)
        return;
    const QString fileName = dlgSave1->selectedFiles().value(0);
    if (fileName.isEmpty())
        return;
    TCsvExport::THeaders headers;
    const int columns[] = {TFileListModel::colFileName, TFileListModel::colFileSize,
                           TFileListModel::colLastDate, TFileListModel::colCreateDate};
    for (std::size_t i = 0; i < headers.size(); ++i)
        headers[i] = FModel->headerData(columns[i], Qt::Horizontal, Qt::DisplayRole)
                         .toString()
                         .toStdString();
    const std::string error = TCsvExport::WriteCsv(QFile::encodeName(fileName).toStdString(),
                                                   headers, FModel->ItemRows());
    if (error.empty())
        return;
    // A list the user believes saved must not silently be missing: say why it failed.
    QString text = GetLangText(QStringLiteral("Message"), QStringLiteral("ExportFailed"),
                               QStringLiteral("The list could not be saved as \"%s\"."));
    const qsizetype place = text.indexOf(QStringLiteral("%s"));
    if (place >= 0)
        text.replace(place, 2, fileName);
    else
        text += QStringLiteral(" \"") + fileName + u'"';
    ShowMessageDlg(mtError, text + u'\n' + QString::fromStdString(error), mbOK, this);
}

void TResultsPane::UpdateTotals() {
    pnlResults->SetTotals(FModel->Totals());
}

void TResultsPane::ShowPreviewPanel(bool On) {
    AppConfig.ShowPreview = On;
    pnlPreview->setVisible(On);
    PreviewFocusedRow();
}

void TResultsPane::PreviewFocusedRow() {
    if (!pnlPreview->isVisible())
        return;
    const QModelIndex current = vtfile->currentIndex();
    if (const TFolderContents* folders = FModel->FolderContents();
        folders && current.isValid() && current.row() < FModel->rowCount()) {
        const TDuplicateFile* row = FModel->ItemData(current.row()).DupFile;
        if (const auto content = folders->find(row); content != folders->end()) {
            pnlPreview->ShowFolder(*row, content->second);
            return;
        }
    }
    if (current.isValid() && current.row() < FModel->rowCount() && FModel->Pictures() &&
        PreviewPicturePair(current.row()))
        return;
    pnlPreview->ShowFile(current.isValid() && current.row() < FModel->rowCount()
                             ? FModel->ItemData(current.row()).DupFile
                             : nullptr);
}

bool TResultsPane::PreviewPicturePair(int Row) {
    // The focused picture on the left, what it is measured against on the right: its group's
    // reference, or for the reference itself the next picture of its group, so that the
    // panel keeps its layout while the focus walks through a group.
    const TDuplicateFile* file = FModel->ItemData(Row).DupFile;
    const TDuplicateFile* reference = FModel->ReferenceOf(Row);
    if (!reference)
        return false;
    const bool isReference = reference == file;
    const TDuplicateFile* other = isReference ? FModel->SecondOfGroup(Row) : reference;
    if (!other)
        return false;
    const auto caption = [reference](const QString& Title, const TDuplicateFile& Picture) {
        QString text = Title + u'\n' + PictureDimensionsText(Picture);
        if (&Picture != reference)
            if (const int percent = PictureSimilarityTo(*reference, Picture); percent >= 0)
                text += QStringLiteral(" \u00B7 %1\u00A0%").arg(percent);
        return text;
    };
    const QString referenceTitle = LangText("Results", "PreviewReference", "Reference");
    if (isReference)
        pnlPreview->ShowPicturePair(
            *file, caption(referenceTitle, *file), *other,
            caption(LangText("Results", "PreviewNextInGroup", "Next in its group"), *other));
    else
        pnlPreview->ShowPicturePair(
            *file, caption(LangText("Results", "PreviewThisPicture", "This picture"), *file),
            *other, caption(referenceTitle, *other));
    return true;
}

void TResultsPane::OpenRow(const QModelIndex& Index) {
    if (!Index.isValid() || Index.row() >= FModel->rowCount())
        return;
    // The context menu's Open acts on the selected row: the one double-clicked.
    vtfile->setCurrentIndex(Index.siblingAtColumn(0));
    pmPopItemClick(ptExecute);
}

void TResultsPane::TickAllButFirst() {
    if (FModel->rowCount() == 0 || FLocked)
        return;
    // The first of each group as the list shows it, not as it was found.
    std::vector<TItemRow> rows = FModel->ShownItemRows();
    ::TickAllButFirst(rows);
    FModel->ApplyShownChecks(rows);
    emit TickedCountChanged(GetCheckedCount());
}

void TResultsPane::TickFolderOfSelectedRow(bool Tick, bool WithSubfolders) {
    const int row = vtfile->SelectedRow();
    if (row < 0 || row >= FModel->rowCount() || FLocked)
        return;
    const std::string folder = FModel->ItemData(row).DupFile->FolderPath();
    std::vector<TItemRow> rows = FModel->ItemRows();
    TickFolder(rows, folder, Tick, WithSubfolders);
    FModel->ApplyChecks(rows);
    emit TickedCountChanged(GetCheckedCount());
}

void TResultsPane::ProtectFolderOfSelectedRow() {
    const int row = vtfile->SelectedRow();
    if (row < 0 || row >= FModel->rowCount())
        return;
    const std::string folder = NormalPathLexically(FModel->ItemData(row).DupFile->FolderPath());
    if (std::find(AppConfig.ProtectedFolders.begin(), AppConfig.ProtectedFolders.end(), folder) ==
        AppConfig.ProtectedFolders.end())
        AppConfig.ProtectedFolders.push_back(folder);
    FModel->SetProtectedFolders(ProtectedFolders());
    emit TickedCountChanged(GetCheckedCount());
}

std::vector<std::string> TResultsPane::ProtectedFolders() const {
    std::vector<std::string> folders = AppConfig.ProtectedFolders;
    folders.insert(folders.end(), FResultProtected.begin(), FResultProtected.end());
    return folders;
}

void TResultsPane::FollowProtectedFolders() {
    FModel->SetProtectedFolders(ProtectedFolders());
}

void TResultsPane::SaveResults() {
    if (FModel->IndexCount() == 0)
        return;
    const QString file = ResultDialogFile(this, true);
    if (!file.isEmpty())
        SaveResultsTo(file);
}

void TResultsPane::OpenResults() {
    if (FLocked)
        return;
    const QString file = ResultDialogFile(this, false);
    if (!file.isEmpty())
        OpenResultsFrom(file);
}

bool TResultsPane::SaveResultsTo(const QString& File) {
    std::string error;
    if (SaveResultFile(QFile::encodeName(File).toStdString(), FModel->ItemRows(), FScanMode,
                       ProtectedFolders(), error))
        return true;
    ShowMessageDlg(mtError,
                   LangText("Results", "SaveFailed", "The result could not be saved:") + u' ' +
                       QString::fromStdString(error),
                   mbOK, this);
    return false;
}

bool TResultsPane::OpenResultsFrom(const QString& File) {
    if (FLocked)
        return false;
    auto loaded = std::make_unique<TLoadedResult>();
    std::string error;
    if (!LoadResultFile(QFile::encodeName(File).toStdString(), *loaded, error)) {
        ShowMessageDlg(mtError,
                       LangText("Results", "OpenFailed", "The result could not be opened:") + u' ' +
                           QString::fromStdString(error),
                       mbOK, this);
        return false;
    }
    // The rows of the list before point into the records about to go: empty it first.
    FModel->ClearFileList();
    FOpenedResult = std::move(loaded);
    FScanMode = FOpenedResult->Mode;
    FModel->SetTicking(FScanMode != dtMissing);
    FResultProtected = FOpenedResult->ProtectedFolders;
    FModel->SetProtectedFolders(ProtectedFolders());
    FModel->SetGroupColors(AppConfig.GroupColor1, AppConfig.GroupColor2);
    FModel->SetPictures(FScanMode == dtPictures);
    FModel->LoadResults(FOpenedResult->Result);
    std::int64_t changed = 0;
    MarkOpenedRows(changed);
    emit ResultOpened(File, static_cast<qint64>(FOpenedResult->Result.size()),
                      static_cast<qint64>(FModel->IndexCount()), changed);
    emit TickedCountChanged(GetCheckedCount());
    return true;
}

void TResultsPane::MarkOpenedRows(std::int64_t& Changed) {
    const TLoadedResult& opened = *FOpenedResult;
    std::vector<TItemRow> rows = FModel->ItemRows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const bool isChanged = i < opened.Changed.size() && opened.Changed[i];
        if (isChanged) {
            FModel->SetChanged(i, true);
            ++Changed;
        }
        // A group that cannot be one (sizes or digests differ ...) says why on each row.
        if (i < opened.Refused.size() && !opened.Refused[i].empty())
            FModel->SetFailure(i, QString::fromStdString(opened.Refused[i]));
        rows[i].Checked = !isChanged && i < opened.Checked.size() && opened.Checked[i];
    }
    FModel->ApplyChecks(rows, true);
}
