// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "config/AppConfig.h"
#include "gui/toolkit/SkinDialog.h"

#include <utility>

class QStackedWidget;
class TFilterPage;
class TPathPage;
class TSkinButton;
class TSysPage;

/// The pages of the settings window, by index. The window shows exactly one of them.
enum class TSettingsPage { spPath = 0, spAdv = 1, spSys = 2 };

/// The settings window: a modal skinned dialog opened on one page (scan locations, filters
/// or system) that stays the only page shown. OK saves that page to the configuration in
/// memory, writes Config.ini at once (a program killed at logout keeps what was confirmed)
/// and closes; Cancel (Esc, the close button) closes without saving. GUI thread only.
class TfrmDFSettings final : public TSkinDialog {
    Q_OBJECT
public:
    TfrmDFSettings(TSettingsPage Page, TAppConfig& Config, QWidget* Parent = nullptr);
    /// On the program's configuration (AppConfig).
    explicit TfrmDFSettings(TSettingsPage Page, QWidget* Parent = nullptr);
    ~TfrmDFSettings() override;

    /// Opens the window modally over Parent on Page; mrOk when the page was saved with OK,
    /// else mrCancel. After mrOk on the "Path" page the caller shows JoinList(includePath)
    /// in its path box.
    static int Execute(QWidget* Parent, TSettingsPage Page);

    TSettingsPage Page() const { return FPage; }
    /// Where OK writes Config.ini; the user's configuration folder unless a test says.
    void SetConfigSetup(TConfigSetup Setup) { FSetup = std::move(Setup); }

    /// Fonts, unit and frequency boxes, and the texts of every button, label and check box
    /// in the current language; run each time the window is shown.
    void localize();
    /// Localises, titles the window for its page and fills the page from the configuration.
    void FormShow();
    void btnOkClick();
    void btnCancelClick();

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

    TSettingsPage FPage;
    TAppConfig& FConfig;
    TConfigSetup FSetup;
};
