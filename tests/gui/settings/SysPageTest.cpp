// SPDX-License-Identifier: GPL-3.0-or-later
// The system page: the coupling of the trash and backup boxes, the backup folder, the
// update frequency and the two colour swatches.
#include "SysPageTest.h"

#include "SettingsTestSupport.h"
#include "config/AppConfig.h"
#include "gui/settings/ColorSwatch.h"
#include "gui/settings/FilterPage.h"
#include "gui/settings/PathPage.h"
#include "gui/settings/SysPage.h"
#include "gui/toolkit/CaptionBar.h"
#include "gui/toolkit/CaptionButton.h"
#include "gui/toolkit/MessageDlg.h"
#include "gui/toolkit/SkinButton.h"
#include "gui/toolkit/SkinCheckBox.h"
#include "gui/toolkit/SkinComboBox.h"
#include "gui/toolkit/SkinEdit.h"
#include "gui/toolkit/SkinMessageBox.h"

#include <QScopeGuard>
#include <QTabBar>

namespace {

// One observed state of the system page: the two ticks, whether the backup box can be changed, and
// whether the folder button is enabled.
struct TBoxes {
    bool Recycle, Backup, BackupEnabled, ChangeEnabled;
    // The defaulted == lets QCOMPARE compare whole states at once.
    bool operator==(const TBoxes&) const = default;
};

TBoxes BoxesOf(const TSysPage* Page) {
    return {Page->chkRecycleDelete->isChecked(), Page->chkAutoBackup->isChecked(),
            Page->chkAutoBackup->isEnabled(), Page->btnFolder->isEnabled()};
}

// Gives a failed QCOMPARE of TBoxes a message naming all four flags. Argument-dependent lookup
// finds it because it shares TBoxes' namespace.
char* toString(const TBoxes& Boxes) {
    return QTest::toString(QStringLiteral("recycle %1 backup %2 enabled %3 change %4")
                               .arg(Boxes.Recycle)
                               .arg(Boxes.Backup)
                               .arg(Boxes.BackupEnabled)
                               .arg(Boxes.ChangeEnabled));
}

} // namespace

// Each test gets a fresh default configuration with a known backup folder, which later checks use
// to confirm that OK leaves it alone.
void TSysPageTest::init() {
    FConfig = TAppConfig{};
    FConfig.backPath = "/var/backups/tarnwick/";
}

// Puts back the "cancelled" answers after every test, including any colour dialog a test replaced.
void TSysPageTest::cleanup() {
    NoPlatformDialogs();
}

// The trash and backup boxes are never both unticked, as traced below.
void TSysPageTest::recycleAndBackupKeepOneProtection() {
    TShownSettings form(TSettingsPage::spSys, FConfig);
    TSysPage* page = form->pgSys;
    QCOMPARE(BoxesOf(page), (TBoxes{true, true, false, false}));
    QTest::mouseClick(page->chkRecycleDelete, Qt::LeftButton);
    // Unticking the trash keeps the backup ticked and makes it and the folder button editable.
    QCOMPARE(BoxesOf(page), (TBoxes{false, true, true, true}));
    QTest::mouseClick(page->chkAutoBackup, Qt::LeftButton);
    // Unticking the backup while deletion is permanent turns the trash back on and locks the
    // backup box again.
    QCOMPARE(BoxesOf(page), (TBoxes{true, false, false, false}));
    // Permanent deletion always brings the backup back on.
    QTest::keyClick(page->chkRecycleDelete, Qt::Key_Space);
    QCOMPARE(BoxesOf(page), (TBoxes{false, true, true, true}));
    form->btnOK->click();
    QVERIFY(!FConfig.RecycleDelete);
    QVERIFY(FConfig.AutoBackup);
}

// Each row holds the stored trash and backup values, the backup tick expected after opening and
// saving, and whether the backup box and folder button are enabled.
void TSysPageTest::storedChoicesOpenAndSaveUnchanged_data() {
    QTest::addColumn<bool>("recycle");
    QTest::addColumn<bool>("backup");
    QTest::addColumn<bool>("savedBackup");
    QTest::addColumn<bool>("backupEnabled");
    QTest::newRow("trash, no backup") << true << false << false << false;
    QTest::newRow("trash and backup") << true << true << true << false;
    QTest::newRow("permanent with backup") << false << true << true << true;
    QTest::newRow("neither: backup turned on") << false << false << true << true;
}

void TSysPageTest::storedChoicesOpenAndSaveUnchanged() {
    QFETCH(bool, recycle);
    QFETCH(bool, backup);
    QFETCH(bool, savedBackup);
    QFETCH(bool, backupEnabled);
    FConfig.RecycleDelete = recycle;
    FConfig.AutoBackup = backup;
    TShownSettings form(TSettingsPage::spSys, FConfig);
    // backupEnabled fills both enabled fields: the box and the folder button are enabled together,
    // and only when the trash is off.
    QCOMPARE(BoxesOf(form->pgSys), (TBoxes{recycle, savedBackup, backupEnabled, backupEnabled}));
    form->btnOK->click();
    QCOMPARE(FConfig.RecycleDelete, recycle);
    QCOMPARE(FConfig.AutoBackup, savedBackup);
    // OK writes the backup folder back unchanged.
    QCOMPARE(FConfig.backPath, std::string("/var/backups/tarnwick/"));
}

void TSysPageTest::folderFrequencyAndColoursSaved() {
    QTemporaryDir folders;
    const QString backups = MakeFolder(folders, QStringLiteral("backups"));
    // Permanent deletion enables the folder button, which the picker steps need.
    FConfig.RecycleDelete = false;
    FConfig.AutoUpdate = 1;
    TShownSettings form(TSettingsPage::spSys, FConfig);
    TSysPage* page = form->pgSys;
    // The stored AutoUpdate of 1 shows as "Weekly".
    QCOMPARE(page->cbbUpdates->currentText(), QStringLiteral("Weekly"));
    QCOMPARE(page->edPath->text(), QStringLiteral("/var/backups/tarnwick/"));
    // The path can be changed only through the folder button.
    QVERIFY(page->edPath->isReadOnly());
    QCOMPARE(page->shp1->Color(), QColor(235, 235, 235));
    QCOMPARE(page->shp4->Color(), QColor(254, 254, 254));
    {
        // An empty answer stands for a cancelled dialog and leaves the path as it was.
        TFakeFolderDialog picker{QString()};
        page->btnFolder->click();
        QCOMPARE(page->edPath->text(), QStringLiteral("/var/backups/tarnwick/"));
        picker.Answer(backups);
        QTest::keyClick(page->btnFolder, Qt::Key_Space);
        // Space on the button opens the dialog as the click does, so both openings are counted.
        QCOMPARE(picker.Calls, 2);
    }
    // The picked folder stays after the picker is destroyed, which also puts back the "cancelled"
    // answer.
    QCOMPARE(page->edPath->text(), backups);
    page->cbbUpdates->setCurrentIndex(3);
    QColor offered;
    // Records the colour each swatch offers as the starting value and always answers
    // 0x12,0x34,0x56.
    SetColorDialog([&](QWidget*, const QColor& initial) -> std::optional<QColor> {
        offered = initial;
        return QColor(0x12, 0x34, 0x56);
    });
    QTest::mousePress(page->shp1, Qt::LeftButton);
    QCOMPARE(offered, QColor(235, 235, 235));
    // Space opens the dialog as well. shp4 offers its own colour, so each swatch keeps its own
    // value.
    QTest::keyClick(page->shp4, Qt::Key_Space);
    QCOMPARE(offered, QColor(254, 254, 254));
    // A cancelled dialog on shp4 must keep the colour it took a moment earlier.
    SetColorDialog([](QWidget*, const QColor&) { return std::optional<QColor>(); });
    QTest::mousePress(page->shp4, Qt::LeftButton);
    QCOMPARE(page->shp4->Color(), QColor(0x12, 0x34, 0x56));
    form->btnOK->click();
    QCOMPARE(FConfig.backPath, backups.toStdString());
    QCOMPARE(FConfig.AutoUpdate, 3);
    // Both swatches the same colour is accepted; colours are stored as 0x00BBGGRR.
    QCOMPARE(FConfig.GroupColor1, std::uint32_t(0x563412));
    // Red 0x12, green 0x34 and blue 0x56 give 0x563412.
    QCOMPARE(FConfig.GroupColor2, std::uint32_t(0x563412));
}

// Closing through the caption bar rejects the window, and none of the page's edits reach the
// configuration.
void TSysPageTest::cancelDiscardsEverything() {
    // Answers red so that the press on shp1 changes the swatch before the window is closed.
    SetColorDialog([](QWidget*, const QColor&) { return std::optional<QColor>(Qt::red); });
    const TAppConfig before = FConfig;
    TShownSettings form(TSettingsPage::spSys, FConfig);
    TSysPage* page = form->pgSys;
    page->chkRecycleDelete->setChecked(false);
    page->cbbUpdates->setCurrentIndex(2);
    QTest::mousePress(page->shp1, Qt::LeftButton);
    form->CaptionBar()->CloseButton()->click();
    QCOMPARE(form->result(), int(QDialog::Rejected));
    QCOMPARE(FConfig.RecycleDelete, before.RecycleDelete);
    QCOMPARE(FConfig.AutoUpdate, before.AutoUpdate);
    QCOMPARE(FConfig.GroupColor1, before.GroupColor1);
}

void TSysPageTest::keyboardReachesEveryControl() {
    // Permanent deletion enables the backup box and folder button, so Tab stops on them.
    FConfig.RecycleDelete = false;
    // The update row shows only with an update address; every row is wanted here.
    const TServiceUrls services = AppConfig.Services;
    AppConfig.Services.Update = "https://updates.example";
    // The guard puts back the global services when the test leaves this scope, even if a check
    // returns early.
    const auto restore = qScopeGuard([services] { AppConfig.Services = services; });
    TShownSettings form(TSettingsPage::spSys, FConfig);
    TSysPage* page = form->pgSys;
    QCOMPARE(form->CaptionBar()->Title(), QStringLiteral("Settings"));
    QCOMPARE(page->chkRecycleDelete->text(), QStringLiteral("Move deleted files to the Trash"));
    QCOMPARE(QApplication::focusWidget(), page->chkRecycleDelete);
    QList<QWidget*> order;
    // Fourteen Tabs record fourteen stops, and then focus must be back at the start.
    for (int i = 0; i < 14; ++i) {
        order << QApplication::focusWidget();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    QCOMPARE(order, (QList<QWidget*>{page->chkRecycleDelete, page->chkAutoBackup, page->edPath,
                                     page->btnFolder, page->cbbUpdates, page->shp4, page->shp1,
                                     page->chkCompactRows, page->chkFolderOtherNames,
                                     page->chkFolderEmpty, page->chkHashCache, page->btnClearCache,
                                     form->btnOK, form->btnCancel}));
    // Back on the first box after fourteen Tabs, so the cycle has exactly the fourteen stops
    // listed.
    QCOMPARE(QApplication::focusWidget(), page->chkRecycleDelete);
}

void TSysPageTest::everyPageIsReachableAndOkSavesEachShownPage() {
    QTemporaryDir folders;
    const QString location = MakeFolder(folders, QStringLiteral("photos"));
    FConfig.includePath = {location.toStdString()};
    FConfig.includePathCustom = FConfig.includePath;
    // The filter page shows this as "7", as checked below.
    FConfig.MinSize = 7;
    FConfig.Min_str = "7Bytes";
    TShownSettings form(TSettingsPage::spSys, FConfig);
    TConfigSetup setup;
    setup.AppDataFolder = folders.path().toStdString();
    setup.DecimalSeparator = ".";
    setup.Now = [] { return 45000.0; };
    // OK saves with this setup, which puts Config.ini under the temporary folder, as the last
    // check shows.
    form->SetConfigSetup(setup);
    auto* tabs = form->findChild<QTabBar*>(QStringLiteral("tabPages"));
    QVERIFY(tabs && tabs->isVisible());
    QCOMPARE(tabs->count(), 3);
    // Index 2 is the system page the window was opened on.
    QCOMPARE(tabs->currentIndex(), 2);
    QCOMPARE(tabs->tabText(0), QStringLiteral("Scan locations"));
    QCOMPARE(tabs->tabText(1), QStringLiteral("Advanced settings"));
    QVERIFY(form->pgSys->isVisible());
    // The path page has not been shown until its tab is clicked.
    QVERIFY(!form->PageShown(TSettingsPage::spPath));
    // This untick of the trash box must survive the page changes and the hide and show below.
    QTest::mouseClick(form->pgSys->chkRecycleDelete, Qt::LeftButton);

    // A click on a tab shows its page, filled from the configuration, and titles the window.
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
    QCOMPARE(form->Page(), TSettingsPage::spPath);
    QVERIFY(form->pgPath->isVisible() && !form->pgSys->isVisible());
    QCOMPARE(form->CaptionBar()->Title(), QStringLiteral("Scan locations"));
    QVERIFY(Entries(form->pgPath->lstpath).contains(QStringLiteral("[x] ") + location));
    // The keys every tabbed dialog knows turn the pages both ways.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(form->Page(), TSettingsPage::spAdv);
    QVERIFY(form->pgAdv->isVisible());
    QCOMPARE(form->pgAdv->edtmin->text(), QStringLiteral("7"));
    // Ctrl+PageDown also moves to the next page, here from filters to system.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown, Qt::ControlModifier);
    QCOMPARE(form->Page(), TSettingsPage::spSys);
    // An edit made before leaving a page is still there on return, and after the window was
    // hidden and shown again.
    QVERIFY(!form->pgSys->chkRecycleDelete->isChecked());
    form->hide();
    form->show();
    QVERIFY(!form->pgSys->chkRecycleDelete->isChecked());

    // A size that is no number keeps the window open on the filters page; nothing is saved.
    form->pgAdv->edtmin->setText(QStringLiteral("seven"));
    const auto refused = WhenModal(
        [](QWidget* modal) {
            auto* box = qobject_cast<TSkinMessageBox*>(modal);
            QVERIFY(box);
            box->Button(mbOK)->click();
        },
        form.get());
    form->btnOK->click();
    // QTRY_VERIFY runs events until the timer has answered the box.
    QTRY_VERIFY(*refused);
    QVERIFY(form->isVisible());
    QCOMPARE(form->Page(), TSettingsPage::spAdv);
    // The configuration still holds the trash tick, so nothing was saved on the refused OK.
    QVERIFY(FConfig.RecycleDelete);

    form->pgAdv->edtmin->setText(QStringLiteral("9"));
    form->btnOK->click();
    QCOMPARE(form->result(), int(QDialog::Accepted));
    QVERIFY(!FConfig.RecycleDelete);
    // The fixed minimum is saved. The path page, shown earlier, saves its one location as well.
    QCOMPARE(FConfig.MinSize, std::int64_t(9));
    QCOMPARE(FConfig.includePath, std::vector<std::string>{location.toStdString()});
    QVERIFY(QFile::exists(folders.path() + QStringLiteral("/Tarnwick/Config.ini")));
}
