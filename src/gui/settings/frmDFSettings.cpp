// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/settings/frmDFSettings.h"

#include "config/AppConfig.h"
#include "config/LangText.h"
#include "config/TextFormat.h"
#include "gui/settings/ColorSwatch.h"
#include "gui/settings/FilterPage.h"
#include "gui/settings/PathPage.h"
#include "gui/settings/SettingsList.h"
#include "gui/settings/SysPage.h"
#include "gui/toolkit/CaptionBar.h"
#include "gui/toolkit/ImgData.h"
#include "gui/toolkit/LanguageFonts.h"
#include "gui/toolkit/MessageDlg.h"
#include "gui/toolkit/SkinButton.h"
#include "gui/toolkit/SkinCheckBox.h"
#include "gui/toolkit/SkinComboBox.h"
#include "gui/toolkit/SkinEdit.h"
#include "gui/toolkit/SkinLabel.h"

#include <QHBoxLayout>
#include <QShortcut>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

namespace {

// The section for most texts in this window; LocalizeBoxes reads the update frequencies from
// "Message" instead.
const QString kTranslation = QStringLiteral("Translation");

// Example: a label named "lblColor" with ".Caption" gives "frmDFSettings.lblColor.Caption".
// Controls on the pages use the same "frmDFSettings." prefix, because only the object name is
// used.
QString ControlKey(const QWidget* Control, const char* Suffix) {
    return QStringLiteral("frmDFSettings.") + Control->objectName() + QLatin1String(Suffix);
}

// The tooltip falls back to the translated caption, so a button with no hint entry shows its
// caption as its tooltip.
void LocalizeButton(TSkinButton* Button) {
    const QString caption =
        GetLangText(kTranslation, ControlKey(Button, ".caption"), Button->text());
    Button->setText(caption);
    Button->setToolTip(GetLangText(kTranslation, ControlKey(Button, ".Hint"), caption));
}

// Unlike LocalizeButton, the tooltip falls back to the button's existing tooltip, and the key
// suffixes are ".Caption" and ".hint".
void LocalizeStandardButton(TSkinButton* Button) {
    Button->setText(GetLangText(kTranslation, ControlKey(Button, ".Caption"), Button->text()));
    Button->setToolTip(GetLangText(kTranslation, ControlKey(Button, ".hint"), Button->toolTip()));
}

// The texts of the caption bar and of the window's own title, by page.
struct TPageTitles {
    const char* CaptionKey;
    const char* TitleKey;
};

// The tabs' texts, by page; the system page's tab cannot take the window's title.
struct TPageTab {
    const char* Key;
    const char* Default;
};
// The order must match TSettingsPage and the order of nb1's pages, because a tab index is cast
// straight to TSettingsPage and localize reads kTabs[n] for tab n.
constexpr TPageTab kTabs[] = {
    {"frmDFSettings.Folder.Caption", "Scan locations"},
    {"frmDFSettings.AdvSetting.Caption", "Advanced settings"},
    {"frmDFSettings.Sys.Caption", "System"},
};

// spSys breaks out of the switch and takes the window's own caption for both texts. spPath takes
// its caption-bar text from the main window's folder button hint.
TPageTitles TitlesOf(TSettingsPage Page) {
    switch (Page) {
    case TSettingsPage::spPath:
        return {"frmTRKMain.btnFolder.Hint", "frmDFSettings.Folder.Caption"};
    case TSettingsPage::spAdv:
        return {"frmTRKMain.btnAdvSetting.Caption", "frmDFSettings.AdvSetting.Caption"};
    case TSettingsPage::spSys:
        break;
    }
    return {"frmDFSettings.Caption", "frmDFSettings.Caption"};
}

} // namespace

// FSetup defaults to the user's configuration location; SetConfigSetup can replace it any time
// before OK.
TfrmDFSettings::TfrmDFSettings(TSettingsPage Page, TAppConfig& Config, QWidget* Parent)
    : TSkinDialog(Parent), FPage(Page), FConfig(Config), FSetup(UserConfigSetup()) {
    setObjectName(QStringLiteral("frmDFSettings"));
    BuildControls();
    // Room for the two lists pages, whichever page comes first.
    resize(QSize(680, 520));
}

// Delegates to the main constructor with the program's global AppConfig.
TfrmDFSettings::TfrmDFSettings(TSettingsPage Page, QWidget* Parent)
    : TfrmDFSettings(Page, AppConfig, Parent) {}

TfrmDFSettings::~TfrmDFSettings() = default;

// The dialog lives on the stack for the call. Any result other than Accepted, such as Esc or the
// close button, gives mrCancel.
int TfrmDFSettings::Execute(QWidget* Parent, TSettingsPage Page) {
    TfrmDFSettings form(Page, Parent);
    return form.exec() == QDialog::Accepted ? mrOk : mrCancel;
}

void TfrmDFSettings::BuildControls() {
    // All three pages are built now, but each is filled from the configuration only when first
    // shown. They are added in TSettingsPage order, so static_cast<int>(FPage) is the stack index.
    nb1 = new QStackedWidget;
    nb1->setObjectName(QStringLiteral("nb1"));
    pgPath = new TPathPage(FConfig);
    pgPath->setObjectName(QStringLiteral("Path"));
    pgAdv = new TFilterPage(FConfig);
    pgAdv->setObjectName(QStringLiteral("adv"));
    pgSys = new TSysPage(FConfig);
    pgSys->setObjectName(QStringLiteral("Sys"));
    nb1->addWidget(pgPath);
    nb1->addWidget(pgAdv);
    nb1->addWidget(pgSys);
    nb1->setCurrentIndex(static_cast<int>(FPage));

    // The tabs are added and the current index is set before currentChanged is connected, so
    // neither step calls ShowPage during construction.
    tabPages = new QTabBar;
    tabPages->setObjectName(QStringLiteral("tabPages"));
    tabPages->setDrawBase(false);
    tabPages->setExpanding(false);
    // Out of the Tab chain, which walks the page; Ctrl+Tab and Ctrl+PgDown turn the pages.
    tabPages->setFocusPolicy(Qt::NoFocus);
    for (const TPageTab& tab : kTabs)
        tabPages->addTab(QLatin1String(tab.Default));
    tabPages->setCurrentIndex(static_cast<int>(FPage));
    connect(tabPages, &QTabBar::currentChanged, this,
            [this](int Index) { ShowPage(static_cast<TSettingsPage>(Index)); });
    // The keys every tabbed dialog knows, wherever the focus is.
    const auto step = [this](int By) {
        // Adding count keeps the left operand non-negative, because % on a negative value stays
        // negative in C++. Example with 3 tabs: from index 0 with By -1, (0 - 1 + 3) % 3 = 2, the
        // last tab.
        tabPages->setCurrentIndex((tabPages->currentIndex() + By + tabPages->count()) %
                                  tabPages->count());
    };
    // The shortcuts are children of the dialog, so they fire wherever the focus is inside it.
    // Changing the tab index emits currentChanged, which runs ShowPage.
    for (const QKeySequence& key :
         {QKeySequence(Qt::CTRL | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::Key_PageDown)})
        connect(new QShortcut(key, this), &QShortcut::activated, this, [step] { step(1); });
    for (const QKeySequence& key : {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab),
                                    QKeySequence(Qt::CTRL | Qt::Key_PageUp)})
        connect(new QShortcut(key, this), &QShortcut::activated, this, [step] { step(-1); });

    // The page's layout gets stretch 1, so extra height goes to the page and not to the tab row or
    // the button bar.
    auto* layout = new QVBoxLayout(ClientArea());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* tabs = new QHBoxLayout;
    tabs->setContentsMargins(24, 8, 24, 0);
    tabs->addWidget(tabPages);
    tabs->addStretch(1);
    layout->addLayout(tabs);
    auto* page = new QVBoxLayout;
    page->setContentsMargins(24, 16, 24, 16);
    page->addWidget(nb1);
    layout->addLayout(page, 1);
    layout->addWidget(BuildButtonBar());
}

QWidget* TfrmDFSettings::BuildButtonBar() {
    const TSkinPalette& palette = TImgData::Instance().Palette();
    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("pnlButtons"));
    // A plain QWidget paints a style-sheet background only with this attribute; without it the bar
    // would stay transparent.
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setStyleSheet(QStringLiteral("#pnlButtons { background: %1; border-top: 1px solid %2; }")
                           .arg(palette.Panel.name(), palette.Border.name()));
    btnOK = new TSkinButton(QStringLiteral("OK"), TButtonKind::bkPrimary);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel = new TSkinButton(QStringLiteral("Cancel"), TButtonKind::bkSecondary);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // Enter anywhere but on a list's add entry confirms, as in any settings dialog.
    btnOK->setDefault(true);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(24, 12, 24, 12);
    row->setSpacing(8);
    row->addStretch(1);
    row->addWidget(btnOK);
    row->addWidget(btnCancel);
    // OK does not close directly: btnOkClick may keep the window open when the filters page
    // refuses its size fields.
    connect(btnOK, &QPushButton::clicked, this, &TfrmDFSettings::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmDFSettings::btnCancelClick);
    return bar;
}

// FormShow runs before the base show, so the texts, titles and values are in place for the first
// paint. It runs on every show event, including a restore.
void TfrmDFSettings::showEvent(QShowEvent* Event) {
    FormShow();
    TSkinDialog::showEvent(Event);
}

// localize must come first: it fills the unit and frequency boxes that LoadPage then selects by
// index.
void TfrmDFSettings::FormShow() {
    localize();
    ShowTitles();
    // Shown again (restored from minimised, say): the page keeps what the user typed.
    if (!PageShown(FPage))
        LoadPage(FPage);
    FocusFirstControl();
}

void TfrmDFSettings::ShowTitles() {
    const TPageTitles titles = TitlesOf(FPage);
    CaptionBar()->SetTitle(GetLangText(kTranslation, QLatin1String(titles.CaptionKey)));
    setWindowTitle(GetLangText(kTranslation, QLatin1String(titles.TitleKey)));
}

// The page is marked only after its load, and FLoaded is indexed by the enum value (0 to 2).
void TfrmDFSettings::LoadPage(TSettingsPage Page) {
    switch (Page) {
    case TSettingsPage::spPath:
        pgPath->LoadPathPage();
        break;
    case TSettingsPage::spAdv:
        pgAdv->LoadFilterPage();
        break;
    case TSettingsPage::spSys:
        pgSys->LoadSysPage();
        break;
    }
    FLoaded[static_cast<int>(Page)] = true;
}

bool TfrmDFSettings::PageShown(TSettingsPage Page) const {
    return FLoaded[static_cast<int>(Page)];
}

// Trace: opened on spSys, the user clicks tab 1, so currentChanged(1) leads here with spAdv. The
// stack switches, the filters page loads once, and the title and focus follow. The QSignalBlocker
// stops setCurrentIndex from re-entering through currentChanged when the call comes from code such
// as btnOkClick. Before the window is visible, only the index changes; FormShow loads the page
// later.
void TfrmDFSettings::ShowPage(TSettingsPage Page) {
    if (Page == FPage && nb1->currentIndex() == static_cast<int>(Page))
        return;
    FPage = Page;
    const QSignalBlocker quiet(tabPages);
    tabPages->setCurrentIndex(static_cast<int>(Page));
    nb1->setCurrentIndex(static_cast<int>(Page));
    // Edits on a page already shown stay until OK or Cancel.
    if (isVisible() && !PageShown(Page))
        LoadPage(Page);
    if (isVisible()) {
        ShowTitles();
        FocusFirstControl();
    }
}

// spPath, or any other value, falls through to the scan locations list.
void TfrmDFSettings::FocusFirstControl() {
    QWidget* first = pgPath->lstpath;
    if (FPage == TSettingsPage::spAdv)
        first = pgAdv->edtmin;
    else if (FPage == TSettingsPage::spSys)
        first = pgSys->chkRecycleDelete;
    first->setFocus(Qt::TabFocusReason);
}

// The copy onto btnAddIncludeKey must follow LocalizeControls so it takes the translated text.
// NameUnlabelledControls runs last so that accessible names take translated label texts.
void TfrmDFSettings::localize() {
    LocalizeFonts();
    LocalizeBoxes();
    LocalizeControls();
    pgAdv->btnAddIncludeKey->setText(pgAdv->btnAddkey->text());
    pgAdv->btnAddIncludeKey->setToolTip(pgAdv->btnAddkey->toolTip());
    for (int n = 0; n < tabPages->count(); ++n)
        tabPages->setTabText(n, GetLangText(kTranslation, QLatin1String(kTabs[n].Key),
                                            QLatin1String(kTabs[n].Default)));
    CaptionBar()->RefreshTexts();
    NameUnlabelledControls();
}

// findChild searches recursively. If either the label or the list is missing, that pairing is
// skipped.
void TfrmDFSettings::NameUnlabelledControls() {
    // A label names the control it is the buddy of; lists do not look for it themselves.
    if (auto* protectedCaption = pgPath->findChild<TSkinLabel*>(QStringLiteral("lblProtected")))
        if (auto* protectedList = pgPath->findChild<TSettingsList*>(QStringLiteral("lstprotected")))
            protectedCaption->setBuddy(protectedList);
    // The explicit names below come after this loop, so they overwrite what it gave shp4. edPath
    // gets a name here because lblBackup's buddy is the button, not the field.
    for (TSkinLabel* label : findChildren<TSkinLabel*>())
        if (QWidget* buddy = label->buddy())
            buddy->setAccessibleName(label->text());
    // A label names one control; the controls beside it take its text.
    pgPath->lstpath->setAccessibleName(
        GetLangText(kTranslation, QStringLiteral("frmDFSettings.Folder.Caption")));
    pgAdv->cbbSize->setAccessibleName(pgAdv->lblMinimize->text());
    pgAdv->cbbSize1->setAccessibleName(pgAdv->lblMaxmize->text());
    pgSys->edPath->setAccessibleName(pgSys->lblBackup->text());
    pgSys->shp4->setAccessibleName(pgSys->lblColor->text() + QStringLiteral(" 1"));
    pgSys->shp1->setAccessibleName(pgSys->lblColor->text() + QStringLiteral(" 2"));
}

// The dialog's font reaches children that set none of their own; the listed controls and the
// caption bar are also passed to CopyFaceTo.
void TfrmDFSettings::LocalizeFonts() {
    const QFont base = LanguageFont();
    setFont(base);
    CopyFaceTo(CaptionBar(), base);
    for (QWidget* control : std::initializer_list<QWidget*>{
             pgPath->lstpath, pgAdv->lstInclude, pgAdv->lstExclude, pgAdv->edtmin, pgAdv->edmax,
             pgSys->edPath, pgAdv->cbbSize, pgAdv->cbbSize1, pgSys->cbbUpdates,
             pgSys->chkRecycleDelete, pgSys->chkAutoBackup})
        CopyFaceTo(control, base);
}

// The frequency box is cleared and refilled on each show. Its four entries must stay in this
// order, because the selected index is stored as AutoUpdate: 0 is daily and 3 is never.
void TfrmDFSettings::LocalizeBoxes() {
    TSkinComboBox* updates = pgSys->cbbUpdates;
    updates->clear();
    for (const char* key : {"Daily", "Weekly", "Monthly", "Never"})
        updates->addItem(GetLangText(QStringLiteral("Message"), QLatin1String(key)));
    FillSizeUnits(*pgAdv->cbbSize);
    FillSizeUnits(*pgAdv->cbbSize1);
}

// findChildren is recursive, so this reaches the controls on every page. OK and Cancel are tested
// first because they are also TSkinButton but use the standard key suffixes. Each text falls back
// to the current one, so repeated shows keep a text that has no entry. Edits and combo boxes are
// left alone.
void TfrmDFSettings::LocalizeControls() {
    for (QWidget* control : findChildren<QWidget*>()) {
        if (control == btnOK || control == btnCancel)
            LocalizeStandardButton(static_cast<TSkinButton*>(control));
        else if (auto* button = qobject_cast<TSkinButton*>(control))
            LocalizeButton(button);
        else if (auto* label = qobject_cast<TSkinLabel*>(control))
            label->setText(GetLangText(kTranslation, ControlKey(label, ".Caption"), label->text()));
        else if (auto* check = qobject_cast<TSkinCheckBox*>(control))
            check->setText(GetLangText(kTranslation, ControlKey(check, ".Caption"), check->text()));
    }
}

void TfrmDFSettings::btnOkClick() {
    // The filters page checks its size fields first: a refusal keeps every page unsaved.
    if (PageShown(TSettingsPage::spAdv) && !pgAdv->SaveFilterPage()) {
        // Switches to the filters page so the field that was refused is in view; nothing is
        // written.
        ShowPage(TSettingsPage::spAdv);
        return;
    }
    // A page never shown was never filled, so saving it would write its default controls over the
    // configuration.
    if (PageShown(TSettingsPage::spPath))
        pgPath->SavePathPage();
    if (PageShown(TSettingsPage::spSys))
        pgSys->SaveSysPage();
    // The file is written with FSetup before the dialog closes.
    SaveConfig(FConfig, FSetup);
    accept();
}

// Nothing reaches FConfig, because the pages' Save methods run only from OK.
void TfrmDFSettings::btnCancelClick() {
    reject();
}
