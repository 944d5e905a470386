// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/mainwindow/BackupChoice.h"

#include "gui/toolkit/ImgData.h"
#include "gui/toolkit/SkinButton.h"
#include "gui/toolkit/SkinEdit.h"
#include "gui/toolkit/SkinLabel.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>

namespace {

template <class T> T* Named(T* Widget, const char* Name) {
    Widget->setObjectName(QLatin1String(Name));
    return Widget;
}

} // namespace

TBackupChoice::TBackupChoice(QWidget* Parent) : QWidget(Parent) {
    setObjectName(QStringLiteral("pnlBackup"));
    lblBackup =
        Named(new TSkinLabel(QStringLiteral("Backup"), TLabelRole::lrSecondary), "lblBackup");
    edBackup = Named(new TSkinEdit, "edBackup");
    lblBackup->setBuddy(edBackup);
    btnBackupFolder = Named(new TSkinButton({}, TButtonKind::bkTool), "btnBackupFolder");
    btnBackupFolder->SetGlyph(TSkinGlyph::sgFolder);
    btnBackupCatalogue =
        Named(new TSkinButton(QStringLiteral("Catalogue file"), TButtonKind::bkLink),
              "btnBackupCatalogue");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(TImgData::Instance().Metrics().Grid);
    row->addWidget(lblBackup);
    row->addWidget(edBackup, 1);
    row->addWidget(btnBackupFolder);
    row->addWidget(btnBackupCatalogue);
    connect(edBackup, &QLineEdit::textChanged, this, [this] {
        edBackup->setToolTip(edBackup->text());
        emit PathChanged(Path());
    });
    connect(btnBackupFolder, &QPushButton::clicked, this, &TBackupChoice::ChooseFolder);
    connect(btnBackupCatalogue, &QPushButton::clicked, this, &TBackupChoice::ChooseCatalogue);
}

std::string TBackupChoice::Path() const {
    return QFile::encodeName(edBackup->text().trimmed()).toStdString();
}

void TBackupChoice::SetPath(const std::string& Path) {
    edBackup->setText(QFile::decodeName(QByteArray::fromStdString(Path)));
    edBackup->setCursorPosition(0);
}

void TBackupChoice::ChooseFolder() {
    const QString folder = QFileDialog::getExistingDirectory(
        this, btnBackupFolder->toolTip(), QFileInfo(edBackup->text()).absoluteFilePath());
    if (!folder.isEmpty())
        edBackup->setText(folder);
}

void TBackupChoice::ChooseCatalogue() {
    const QString file = QFileDialog::getOpenFileName(this, btnBackupCatalogue->toolTip(),
                                                      QFileInfo(edBackup->text()).absolutePath());
    if (!file.isEmpty())
        edBackup->setText(file);
}
