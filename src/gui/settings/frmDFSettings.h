// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "config/AppConfig.h"
#include "gui/toolkit/SkinDialog.h"

#include <utility>

class QStackedWidget;
class QTabBar;
class TFilterPage;
class TPathPage;
class TSkinButton;
class TSysPage;

/// The pages of the settings window, by index.
enum class TSettingsPage { spPath = 0, spAdv = 1, spSys = 2 };

/// The settings window: a modal skinned dialog opened on one page (scan locations, filters
/// or system); the tabs above the page (Ctrl+Tab, Ctrl+PgDown) reach the other two at any
/// time, each filled from the configuration when first shown. OK saves every page that was
/// shown to the configuration in memory, writes Config.ini at once (a program killed at
/// logout keeps what was confirmed) and closes; a size field that holds no size keeps the
/// window open on its page. Cancel (Esc, the close button) closes without saving. GUI
/// thread only.
class TfrmDFSettings final : public TSkinDialog {
    Q_OBJECT
public:
    TfrmDFSettings(TSettingsPage Page, TAppConfig& Config, QWidget* Parent = nullptr);
    /// On the program's configuration (AppConfig).
    explicit TfrmDFSettings(TSettingsPage Page, QWidget* Parent = nullptr);
    ~TfrmDFSettings() override;

    /// Opens the window modally over Parent on Page; mrOk when the pages were saved with OK,
    /// else mrCancel. After mrOk the caller shows JoinList(includePath) in its path box.
    static int Execute(QWidget* Parent, TSettingsPage Page);

    /// The page shown now.
    TSettingsPage Page() const { return FPage; }
    /// Shows Page, filling it from the configuration the first time.
    void ShowPage(TSettingsPage Page);
    /// True once Page was shown (OK saves exactly those).
    bool PageShown(TSettingsPage Page) const;
    /// Where OK writes Config.ini; the user's configuration folder unless a test says.
    void SetConfigSetup(TConfigSetup Setup) { FSetup = std::move(Setup); }

    /// Fonts, unit and frequency boxes, and the texts of every button, label and check box
    /// in the current language; run each time the window is shown.
    void localize();
    /// Localises, titles the window for its page and fills the page from the configuration.
    void FormShow();
    void btnOkClick();
    void btnCancelClick();

    QTabBar* tabPages;
    QStackedWidget* nb1;
    TPathPage* pgPath;
    TFilterPage* pgAdv;
    TSysPage* pgSys;
    TSkinButton* btnOK;
    TSkinButton* btnCancel;

protected:
    void showEvent(QShowEvent* Event) override;

private:
    void BuildControls();
    QWidget* BuildButtonBar();
    void LocalizeFonts();
    void LocalizeBoxes();
    void LocalizeControls();
    void NameUnlabelledControls();
    void FocusFirstControl();
    void LoadPage(TSettingsPage Page);
    void ShowTitles();

    TSettingsPage FPage;
    bool FLoaded[3] = {false, false, false};
    TAppConfig& FConfig;
    TConfigSetup FSetup;
};
