// SPDX-License-Identifier: GPL-3.0-or-later
// The window texts of the main window: fonts, shared texts, captions and hints by control
// name, the version label and the column headers.
#include "config/AppConfig.h"
#include "config/LangText.h"
#include "config/TextFormat.h"
#include "gui/mainwindow/FileListModel.h"
#include "gui/mainwindow/ResultsView.h"
#include "gui/mainwindow/frmTRKMain.h"
#include "gui/toolkit/CaptionBar.h"
#include "gui/toolkit/CaptionButton.h"
#include "gui/toolkit/FocusOrder.h"
#include "gui/toolkit/ImgData.h"
#include "gui/toolkit/LanguageFonts.h"
#include "gui/toolkit/SkinButton.h"
#include "gui/toolkit/SkinComboBox.h"
#include "gui/toolkit/SkinEdit.h"
#include "gui/toolkit/SkinLabel.h"
#include "gui/toolkit/SkinProgressBar.h"

#include <QHeaderView>
#include <span>

namespace {

const QString kTranslation = QStringLiteral("Translation");

QString ControlKey(const QWidget* Form, const QWidget* Control, const char* Suffix) {
    return Form->objectName() + u'.' + Control->objectName() + QLatin1String(Suffix);
}

void LocalizeButton(const QWidget* Form, TSkinButton* Button) {
    const QString caption =
        GetLangText(kTranslation, ControlKey(Form, Button, ".caption"), Button->text());
    Button->setText(caption);
    Button->setToolTip(GetLangText(kTranslation, ControlKey(Form, Button, ".Hint"), caption));
}

void LocalizeLabel(const QWidget* Form, TSkinLabel* Label) {
    Label->setText(GetLangText(kTranslation, ControlKey(Form, Label, ".Caption"), Label->text()));
}

} // namespace

void TfrmTRKMain::localize() {
    const int mode = cbbMode->currentIndex();
    FillCompareModes(*cbbMode);
    cbbMode->setCurrentIndex(mode);
    FillSimilaritySteps();
    LocalizeFonts();
    TImgData::Instance().LoadTexts();
    CaptionBar()->RefreshTexts();
    LocalizeControls();
    lblVer->setText(GetLangText(kTranslation, QStringLiteral("frmTRKMain.lblVer.Caption")) +
                    VersionText());
    LocalizeColumns();
    btnfeedback->setToolTip(GetLangText(kTranslation, QStringLiteral("btnsuggest.hint"),
                                        QStringLiteral("Suggestion and Feedback")));
    btnmsg->setToolTip(
        GetLangText(kTranslation, QStringLiteral("btnmessage.hint"), QStringLiteral("Message")));
    FPane->BuildPopupMenus();
}

void TfrmTRKMain::LocalizeFonts() {
    const QFont base = LanguageFont();
    setFont(base);
    CopyFaceTo(CaptionBar(), base);

    QFont listFont = base;
    TResultsView* vtfile = FileView();
    vtfile->setFont(listFont);
    QPalette colours = vtfile->palette();
    colours.setColor(QPalette::Text, QColor(56, 56, 56));
    vtfile->setPalette(colours);
    CopyFaceTo(vtfile->horizontalHeader(), base);
    CopyFaceTo(cbbMode, base);
    CopyFaceTo(cbbSimilarity, base);
    CopyFaceTo(edPath, base);
    // The message box, the wait notice and the popup menus take the face from the skin.
    QFont shared = TImgData::Instance().UiFont();
    CopyFontFace(shared, base);
    TImgData::Instance().SetUiFont(shared);
}

void TfrmTRKMain::LocalizeControls() {
    for (QWidget* control : findChildren<QWidget*>()) {
        if (auto* button = qobject_cast<TSkinButton*>(control))
            LocalizeButton(this, button);
        // The status lines belong to the faces, the version label comes next.
        else if (auto* label = qobject_cast<TSkinLabel*>(control);
                 label && label != lblinfo && label != lblc && label != lblProgress &&
                 label != lblVer)
            LocalizeLabel(this, label);
    }
    // The list is made before the panel above it: the keyboard follows the layouts instead.
    OrderFocusByLayout(this);
    // The path box keeps room for a readable path beside a long mode name in any language,
    // and the window grows as far as its texts need rather than cutting them.
    edPath->setMinimumWidth(edPath->fontMetrics().averageCharWidth() * 16);
    cbbMode->setMinimumWidth(qMax(200, cbbMode->sizeHint().width()));
    // The start screen's heading is read whole; paths while scanning still elide within it.
    lblinfo->setMinimumWidth(lblinfo->fontMetrics().horizontalAdvance(
        GetLangText(kTranslation, QStringLiteral("frmTRKMain.lblcaption.Caption"))));
    setMinimumSize(TImgData::Instance().Metrics().MainWindowMinimum.expandedTo(
        QSize(minimumSizeHint().width(), 0)));
    // Controls without a caption of their own are named for screen readers.
    for (QWidget* control : std::initializer_list<QWidget*>{cbbMode, cbbSimilarity, g1,
                                                            static_cast<QWidget*>(FileView())})
        control->setAccessibleName(
            GetLangText(kTranslation, ControlKey(this, control, ".Hint"), control->objectName()));
    RefreshStatusTexts();
}

void TfrmTRKMain::LocalizeColumns() {
    QStringList headers;
    const std::pair<const char*, const char*> columns[] = {
        {"FileName", "File Name"},   {"FolderName", "Path"},        {"FileSize", "File Size"},
        {"LastDate", "Modify time"}, {"CreateDate", "Create time"},
    };
    // A folder row: its name, the folder it lies in, the bytes and the newest change of all
    // its files, and how many files it holds.
    const std::pair<const char*, const char*> folderColumns[] = {
        {"FolderColName", "Folder"},     {"FolderColParent", "Parent folder"},
        {"FolderColSize", "Total size"}, {"FolderColLastDate", "Newest change"},
        {"FolderColFiles", "Files"},
    };
    // The similar-pictures mode's own columns, hidden in every other mode.
    const std::pair<const char*, const char*> pictureColumns[] = {
        {"PictureColDimensions", "Dimensions"},
        {"PictureColSimilarity", "Similarity"},
    };
    for (const auto& [key, fallback] :
         FileModel()->FolderContents() ? std::span(folderColumns) : std::span(columns))
        headers << GetLangText(QStringLiteral("Message"), QLatin1String(key),
                               QLatin1String(fallback));
    for (const auto& [key, fallback] : pictureColumns)
        headers << GetLangText(QStringLiteral("Message"), QLatin1String(key),
                               QLatin1String(fallback));
    FileModel()->SetHeaderTexts(headers);
}

QString TfrmTRKMain::VersionText() const {
    return QString::fromStdString(ShownVersionText(AppConfig));
}
