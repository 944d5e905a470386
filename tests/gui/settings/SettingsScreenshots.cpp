// SPDX-License-Identifier: GPL-3.0-or-later
// Draws the settings window's three pages and the keyword dialog into PNG files so that the
// look can be judged:
//   tarnwick_guisettings_screenshots <folder>
#include "ScreenshotSupport.h"
#include "SettingsTestSupport.h"
#include "config/LangText.h"
#include "engine/EnvironmentStrings.h"
#include "gui/settings/FilterPage.h"
#include "gui/settings/PathPage.h"
#include "gui/settings/frminput.h"
#include "gui/toolkit/CaptionBar.h"
#include "gui/toolkit/ImgData.h"
#include "gui/toolkit/SkinEdit.h"
#include "gui/toolkit/SkinLabel.h"

#include <QElapsedTimer>

namespace {

// Fills every page with entries so that the shots show populated lists: custom locations, ticked
// keywords and folders, a minimum size and a backup folder.
TAppConfig SampleConfig() {
    TAppConfig config;
    config.includePathCustom = {"/home/anna/Pictures/Holiday 2023", "/srv/media/Music",
                                "/home/anna/Downloads"};
    // The first location goes through ExpandEnvPath, so it shows the documents folder as the
    // environment strings resolve it.
    config.includePath = {ExpandEnvPath("%MYDOCUMENTS%"), "/home/anna/Pictures/Holiday 2023",
                          "/srv/media/Music"};
    // 100 * 1024 = 102400 bytes, which matches the display text in Min_str.
    config.MinSize = 100 * 1024;
    config.Min_str = "100KB";
    // The Checked strings list numbers between commas, and these match the =N endings of the
    // custom entries below.
    config.CheckedIncludes = ",0,2,7,";
    config.includeKeywordsCustom = {"*.heic=7", "*.raw=8"};
    config.CheckedExcludes = ",5,7,9,10,";
    config.excludeKeywordsCustom = {"*.tmp=7", "~*=8"};
    config.excludePathCustom = {"/home/anna/.cache/=9", "/home/anna/.local/share/flatpak=10"};
    config.RecycleDelete = false;
    config.AutoBackup = true;
    config.backPath = "/home/anna/.config/Tarnwick/";
    config.AutoUpdate = 1;
    return config;
}

} // namespace

// The private home and the offscreen default are set before QApplication exists, so no window
// reaches a real screen and no file lands in the user's folders.
int main(int argc, char* argv[]) {
    TPrivateHome home;
    // Offscreen is chosen only when the caller has not already picked a platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TImgData skin;
    skin.ApplyTo(app);
    InitEnvStrings();
    SetLanguage("English");
    // From here the folder and colour dialogs answer "cancelled".
    NoPlatformDialogs();
    const QString folder = ShotFolder(argc, argv);
    TAppConfig config = SampleConfig();
    // Any failed save makes the exit code 1. SaveShot is called before "&& saved", so every shot
    // is still attempted after a failure.
    bool saved = true;
    const std::pair<TSettingsPage, const char*> pages[] = {
        {TSettingsPage::spPath, "settings-path.png"},
        {TSettingsPage::spAdv, "settings-filters.png"},
        {TSettingsPage::spSys, "settings-system.png"}};
    for (const auto& [page, name] : pages) {
        TShownSettings form(page, config);
        if (page == TSettingsPage::spPath)
            form->pgPath->lstpath->setCurrentRow(4);
        Settle();
        saved = SaveShot(*form.get(), folder, name) && saved;
    }
    // The keyword dialog in the languages whose texts run longest and in a CJK one.
    for (auto [language, name] : {std::pair{"English", "settings-keyword.png"},
                                  {"Russian", "settings-keyword-ru.png"},
                                  {"Japanese", "settings-keyword-ja.png"}}) {
        // The dialog's title and message are looked up in the language just set.
        SetLanguage(language);
        Tfrminput dialog;
        dialog.CaptionBar()->SetTitle(
            GetLangText(QStringLiteral("Message"), QStringLiteral("InputKey")));
        dialog.labinfo->setText(
            GetLangText(QStringLiteral("Message"), QStringLiteral("InputKeyMsg")));
        dialog.edittype->setText(QStringLiteral("*.bak"));
        dialog.show();
        Settle();
        saved = SaveShot(dialog, folder, name) && saved;
    }
    // Puts English back after the loop.
    SetLanguage("English");
    return saved ? 0 : 1;
}
