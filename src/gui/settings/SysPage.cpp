// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/settings/SysPage.h"

#include "config/AppConfig.h"
#include "engine/HashCache.h"
#include "gui/settings/ColorSwatch.h"
#include "gui/settings/PlatformDialogs.h"
#include "gui/toolkit/ImgData.h"
#include "gui/toolkit/SkinButton.h"
#include "gui/toolkit/SkinCheckBox.h"
#include "gui/toolkit/SkinComboBox.h"
#include "gui/toolkit/SkinEdit.h"
#include "gui/toolkit/SkinLabel.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

// Sets the object name and returns the same pointer, so a control is created and named in one
// expression. The name matters beyond lookup by findChild: the settings window's LocalizeControls
// builds each control's translation key from it, for example "frmDFSettings.btnFolder.caption", so
// renaming a control changes which text it gets.
template <class TWidget> TWidget* Named(TWidget* Widget, const char* Name) {
    Widget->setObjectName(QLatin1String(Name));
    return Widget;
}

} // namespace

// Only builds the controls; their values come from LoadSysPage, which the settings window calls
// the first time this page is shown, so until then every box holds its default state.
TSysPage::TSysPage(TAppConfig& Config, QWidget* Parent) : QWidget(Parent), FConfig(Config) {
    BuildControls();
}

// Every control is created before the Build helpers run, because those helpers only place the
// existing members into layouts and would add null pointers if called earlier. Controls made
// without a parent are reparented when their layout is installed on a widget of this page.
void TSysPage::BuildControls() {
    chkRecycleDelete =
        Named(new TSkinCheckBox(QStringLiteral("Move the selected items to the Recycle Bin")),
              "chkRecycleDelete");
    // These four have no text of their own: the settings window's LocalizeControls gives them
    // their translated caption, falling back to the current text, which is empty here.
    chkAutoBackup = Named(new TSkinCheckBox, "chkAutoBackup");
    lblBackup = Named(new TSkinLabel(QString(), TLabelRole::lrSecondary), "lblBackup");
    edPath = Named(new TSkinEdit, "edPath");
    // The path can change only through the folder chooser in edPathRightBtnClick, never by typing.
    edPath->setReadOnly(true);
    btnFolder =
        Named(new TSkinButton(QStringLiteral("Change"), TButtonKind::bkSecondary), "btnFolder");
    lblCheckupdate = Named(new TSkinLabel, "lblCheckupdate");
    cbbUpdates = Named(new TSkinComboBox, "cbbUpdates");
    lblColor = Named(new TSkinLabel, "lblColor");
    // shp4 is laid out to the left of shp1 and holds GroupColor2, while shp1 holds GroupColor1;
    // LoadSysPage and SaveSysPage keep that pairing.
    shp4 = Named(new TColorSwatch, "shp4");
    shp1 = Named(new TColorSwatch, "shp1");
    chkHashCache = Named(
        new TSkinCheckBox(QStringLiteral("Remember file digests to make repeated scans faster")),
        "chkHashCache");
    chkCompactRows = Named(new TSkinCheckBox(QStringLiteral("Compact rows in the results list")),
                           "chkCompactRows");
    chkFolderOtherNames =
        Named(new TSkinCheckBox(QStringLiteral(
                  "Duplicate folders: the same contents under other names match too")),
              "chkFolderOtherNames");
    chkFolderEmpty = Named(
        new TSkinCheckBox(QStringLiteral("Duplicate folders: list folders that hold no file")),
        "chkFolderEmpty");
    btnClearCache = Named(new TSkinButton(QStringLiteral("Clear cache"), TButtonKind::bkSecondary),
                          "btnClearCache");
    // The settings window copies each buddy label's text into its buddy's accessible name.
    // lblColor names only shp4 this way, and lblBackup names the button, not the path field.
    lblBackup->setBuddy(btnFolder);
    lblCheckupdate->setBuddy(cbbUpdates);
    lblColor->setBuddy(shp4);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(chkRecycleDelete);
    layout->addWidget(BuildBackupFrame());
    layout->addSpacing(4);
    layout->addWidget(BuildUpdateRow());
    layout->addWidget(BuildColorRow());
    layout->addWidget(chkCompactRows);
    layout->addWidget(chkFolderOtherNames);
    layout->addWidget(chkFolderEmpty);
    layout->addWidget(BuildCacheRow());
    layout->addStretch(1);

    // QCheckBox::toggled fires on setChecked as well as on a click, but only when the state
    // actually changes, so LoadSysPage runs these handlers too.
    connect(chkRecycleDelete, &QCheckBox::toggled, this, &TSysPage::chkRecycleDeleteChange);
    connect(chkAutoBackup, &QCheckBox::toggled, this, &TSysPage::chkAutoBackupChange);
    connect(btnFolder, &QPushButton::clicked, this, &TSysPage::edPathRightBtnClick);
    // Both swatches share one handler, which is passed the swatch that was pressed so that only
    // that swatch changes colour.
    connect(shp4, &TColorSwatch::pressed, this, [this] { shp1MouseDown(shp4); });
    connect(shp1, &TColorSwatch::pressed, this, [this] { shp1MouseDown(shp1); });
    connect(btnClearCache, &QPushButton::clicked, this, &TSysPage::btnClearCacheClick);
}

QFrame* TSysPage::BuildBackupFrame() {
    // The palette colours are written into the style sheet once, when the frame is built.
    const TSkinPalette& palette = TImgData::Instance().Palette();
    pnlBackup = Named(new QFrame, "pnlBackup");
    // The #pnlBackup selector matches only this frame's object name, so the background and border
    // do not spread to child widgets such as the label, which is itself a QFrame.
    pnlBackup->setStyleSheet(QStringLiteral("#pnlBackup { background: %1; border: 1px solid %2; "
                                            "border-radius: 6px; }")
                                 .arg(palette.Panel.name(), palette.Border.name()));
    auto* grid = new QGridLayout(pnlBackup);
    grid->setContentsMargins(16, 12, 16, 16);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(8);
    // The check box and the label span both columns. Column 0 has stretch 1, so the path field
    // takes the spare width and the button keeps its natural size.
    grid->addWidget(chkAutoBackup, 0, 0, 1, 2);
    grid->addWidget(lblBackup, 1, 0, 1, 2);
    grid->addWidget(edPath, 2, 0);
    grid->addWidget(btnFolder, 2, 1);
    grid->setColumnStretch(0, 1);
    return pnlBackup;
}

QWidget* TSysPage::BuildUpdateRow() {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(lblCheckupdate);
    layout->addStretch(1);
    cbbUpdates->setMinimumWidth(160);
    layout->addWidget(cbbUpdates);
    // The row is checked against the program's AppConfig, not FConfig. A hidden combo is still
    // loaded and saved, so AutoUpdate keeps its stored value either way.
    row->setVisible(!AppConfig.Services.Update.empty()); // no update service: nothing to time
    return row;
}

QWidget* TSysPage::BuildColorRow() {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(lblColor);
    layout->addStretch(1);
    layout->addWidget(shp4);
    layout->addWidget(shp1);
    return row;
}

QWidget* TSysPage::BuildCacheRow() {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    // Stretch factor 1 lets the check box take the spare width and pushes the button to the right
    // edge.
    layout->addWidget(chkHashCache, 1);
    layout->addWidget(btnClearCache);
    return row;
}

// This relies on localize having already filled cbbUpdates, or setCurrentIndex would find no
// items. The window's FormShow runs localize before loading the page.
void TSysPage::LoadSysPage() {
    chkRecycleDelete->setChecked(FConfig.RecycleDelete);
    chkAutoBackup->setChecked(FConfig.AutoBackup);
    edPath->setText(QString::fromStdString(FConfig.backPath));
    edPath->setCursorPosition(0);
    cbbUpdates->setCurrentIndex(FConfig.AutoUpdate);
    shp1->SetColor(ColorFromConfig(FConfig.GroupColor1));
    shp4->SetColor(ColorFromConfig(FConfig.GroupColor2));
    chkHashCache->setChecked(FConfig.HashCache);
    chkCompactRows->setChecked(FConfig.CompactRows);
    chkFolderOtherNames->setChecked(FConfig.FolderOtherNames);
    chkFolderEmpty->setChecked(FConfig.FolderEmpty);
    // This call is needed because toggled does not fire when a box keeps its state. For example,
    // with RecycleDelete false and AutoBackup false on a fresh page, neither setChecked changes
    // anything; this call then enables the backup controls and ticks the backup box, so that
    // combination is shown with the backup on.
    chkRecycleDeleteChange();
}

// Writes only to the configuration in memory. The settings window calls this only if the page was
// loaded, and writes the file itself afterwards.
void TSysPage::SaveSysPage() {
    FConfig.RecycleDelete = chkRecycleDelete->isChecked();
    FConfig.AutoBackup = chkAutoBackup->isChecked();
    FConfig.backPath = edPath->text().toStdString();
    FConfig.AutoUpdate = cbbUpdates->currentIndex();
    // The same pairing as in LoadSysPage (shp1 with GroupColor1, shp4 with GroupColor2), so both
    // colours round-trip unchanged.
    FConfig.GroupColor1 = ColorToConfig(shp1->Color());
    FConfig.GroupColor2 = ColorToConfig(shp4->Color());
    FConfig.HashCache = chkHashCache->isChecked();
    FConfig.CompactRows = chkCompactRows->isChecked();
    FConfig.FolderOtherNames = chkFolderOtherNames->isChecked();
    FConfig.FolderEmpty = chkFolderEmpty->isChecked();
}

// Trace: unticking the trash enables the backup controls and ticks the backup box. That emits
// toggled, and chkAutoBackupChange then finds the box checked and does nothing, so the two
// handlers do not loop.
void TSysPage::chkRecycleDeleteChange() {
    const bool permanent = !chkRecycleDelete->isChecked();
    chkAutoBackup->setEnabled(permanent);
    lblBackup->setEnabled(permanent);
    edPath->setEnabled(permanent);
    btnFolder->setEnabled(permanent);
    if (permanent)
        chkAutoBackup->setChecked(true);
}

// The backup box is enabled only while the trash is unticked, so a user's untick always re-ticks
// the trash. That in turn disables the backup controls through chkRecycleDeleteChange. When
// LoadSysPage calls this with the trash ticked, nothing changes.
void TSysPage::chkAutoBackupChange() {
    if (!chkAutoBackup->isChecked() && !chkRecycleDelete->isChecked())
        chkRecycleDelete->setChecked(true);
}

// An empty result leaves the stored path as it was. Putting the cursor at 0 shows the start of a
// long path.
void TSysPage::edPathRightBtnClick() {
    const QString folder = SelectFolder(window(), QString(), QString());
    if (!folder.isEmpty()) {
        edPath->setText(folder);
        edPath->setCursorPosition(0);
    }
}

// The button is disabled only when Clear reports success, so after a failure it can be pressed
// again. Nothing on this page enables it again.
void TSysPage::btnClearCacheClick() {
    // A search that runs now keeps its open database until it ends; the next one starts
    // from an empty cache.
    if (THashCache::Clear(THashCache::DefaultFile()))
        btnClearCache->setEnabled(false);
}

// The chooser starts from the swatch's current colour. An empty optional leaves the colour
// unchanged.
void TSysPage::shp1MouseDown(TColorSwatch* Swatch) {
    if (const std::optional<QColor> chosen = SelectColor(window(), Swatch->Color()))
        Swatch->SetColor(*chosen);
}
