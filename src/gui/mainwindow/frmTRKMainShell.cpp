// SPDX-License-Identifier: GPL-3.0-or-later
// The results list's context menu: open, properties and show-in-folder through the desktop,
// delete, and the CSV export.
#include "app/CsvExport.h"
#include "config/LangFormat.h"
#include "config/LangText.h"
#include "gui/backup/frmBackup.h"
#include "gui/mainwindow/FileListModel.h"
#include "gui/mainwindow/ResultsView.h"
#include "gui/mainwindow/ShellActions.h"
#include "gui/mainwindow/frmTRKMain.h"
#include "gui/toolkit/MessageDlg.h"
#include "gui/toolkit/SkinButton.h"
#include "gui/toolkit/SkinPopupMenu.h"
#include "gui/toolkit/StockDialog.h"
#include "platform/KnownFolders.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QSet>

namespace {

// More windows than this at once from one click are asked about first.
constexpr qsizetype kManyAtOnce = 10;

enum TPopTag { ptExecute = 1, ptProperties = 2, ptShowInFolder = 3, ptDelete = 5, ptExport = 7 };

} // namespace

QString CsvFileName(const QDate& Day) {
    return QStringLiteral("tarnwick-") + Day.toString(Qt::ISODate) + QStringLiteral(".csv");
}

void TfrmTRKMain::vtfileContextMenu(const QPoint& Position) {
    pmPop->PopupAt(vtfile->viewport()->mapToGlobal(Position));
}

bool TfrmTRKMain::pmPopBeforPopup() {
    if (FModel->rowCount() == 0 || vtfile->SelectedRow() < 0)
        return false;
    if (QAction* entry = pmPop->EntryByTag(ptDelete))
        entry->setEnabled(btnDel->isEnabled());
    return true;
}

void TfrmTRKMain::pmPopItemClick(int Tag) {
    const int row = vtfile->SelectedRow();
    if (row < 0 || row >= FModel->rowCount())
        return;
    // The bytes as scanned: decoding a name that is not UTF-8 would lose it.
    const auto pathOf = [this](int Row) {
        return QByteArray::fromStdString(FModel->ItemData(Row).DupFile->FileName());
    };
    const QByteArray path = pathOf(row);
    switch (Tag) {
    case ptExecute:
    case ptShowInFolder: {
        // Every selected file; a folder is shown once however many of its files are chosen.
        QList<QByteArray> targets;
        QSet<QByteArray> folders;
        for (int each : vtfile->SelectedRows()) {
            const QByteArray target = pathOf(each);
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
            break;
        for (const QByteArray& target : targets)
            Tag == ptExecute ? OpenWithDefaultProgram(target, this) : ShowInFolder(target, this);
        break;
    }
    case ptProperties:
        ShowFileProperties(path, this);
        break;
    case ptDelete:
        btnDeleteClick();
        break;
    case ptExport:
        ExportToCsv();
        break;
    default:
        break;
    }
}

void TfrmTRKMain::ExportToCsv() {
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
        PrepareStockDialog(dlgSave1, this);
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
    const std::vector<TItemRow> rows = FModel->ItemRows();
    const std::string error =
        TCsvExport::WriteCsv(QFile::encodeName(fileName).toStdString(), headers, rows);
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

void TfrmTRKMain::ppmRestoreFileClick() {
    TfrmBackup backup(this, fxwndwhnt1);
    backup.exec();
}
