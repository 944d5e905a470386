#pragma once

#include "gui/toolkit/SkinDialog.h"

struct TAppConfig;
class QStackedWidget;
class TFilterPage;
class TPathPage;
class TSkinButton;
class TSysPage;

/// The pages of the settings window, by index. The window shows exactly one of them.
enum class TSettingsPage { spPath = 0, spAdv = 1, spSys = 2 };

/// The settings window: a modal skinned dialog opened on one page (scan locations, filters
/// or system) that stays the only page shown. OK saves that page to the configuration in
/// memory and closes; Cancel (Esc, the close button) closes without saving. Config.ini is
/// written when the program closes. GUI thread only.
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
    void FocusFirstControl();

    TSettingsPage FPage;
    TAppConfig& FConfig;
};
