// SPDX-License-Identifier: GPL-3.0-or-later
// Draws the windows whose look depends on scale and language into PNG files:
//   tarnwick_window_screenshots <folder>        the backup manager; the main window in
//                                                Japanese and in Russian
//   tarnwick_window_screenshots <folder> 2      the main and settings windows at 200 %
//   tarnwick_window_screenshots <folder> 1|2 English,Russian,...
//                                                every window at its usual size in each of
//                                                the languages, at 100 % or 200 %:
//                                                <language>-<scale>-<window>.png
// Run it on a real X server large enough for the scaled windows (xvfb-run -s "-screen 0
// 3840x2160x24"), so that the windows are placed and sized as on a desktop.
#include "GuiTestSupport.h"
#include "ScreenshotSupport.h"
#include "config/AppConfig.h"
#include "config/LangText.h"
#include "engine/SearchHolper.h"
#include "gui/backup/frmBackup.h"
#include "gui/mainwindow/FileListModel.h"
#include "gui/mainwindow/ResultsView.h"
#include "gui/mainwindow/SearchProgressRelay.h"
#include "gui/mainwindow/frmTRKMain.h"
#include "gui/settings/frmDFSettings.h"
#include "gui/toolkit/ImgData.h"
#include "gui/toolkit/SkinButton.h"

#include <QElapsedTimer>
#include <QTreeWidget>

namespace {

// Scaled windows take longer to lay out than the default wait.
constexpr int kSettle = 200;

bool Save(QWidget& Window, const QString& Folder, const char* Name) {
    Settle(kSettle);
    return SaveShot(Window.grab(), Folder + QStringLiteral("/polish-") + QLatin1String(Name));
}

void MakeTree(const TTempTree& Tree) {
    const QByteArray photo(240000, 'p');
    const QByteArray letter(2100, 'l');
    for (const char* path : {"Pictures/2023/IMG_2041.jpg", "Desktop/IMG_2041 (copy).jpg"})
        Tree.Write(QLatin1String(path), photo);
    for (const char* path : {"Documents/letter.odt", "Downloads/letter.odt"})
        Tree.Write(QLatin1String(path), letter);
    Tree.Write(QStringLiteral("Documents/one.txt"), "1");
    Tree.Write(QStringLiteral("Downloads/one.txt"), "1");
}

// The main window on its result screen after a real scan of Tree.
bool ScanAndSave(TfrmTRKMain& Window, const TTempTree& Tree, const QString& Folder,
                 const char* Name) {
    AppConfig.CompareMode = 2;
    AppConfig.includePath = {Tree.Path().toStdString()};
    Window.btnCanceDelClick();
    Window.StartSearch();
    QElapsedTimer wait;
    wait.start();
    while (Window.Face() != TfrmTRKMain::TFace::fcResult && wait.elapsed() < 20000)
        Settle(20);
    Window.FileModel()->SetChecked(1, true);
    return Save(Window, Folder, Name);
}

bool ScaledShots(const QString& Folder, const TTempTree& Tree) {
    TSearchHolper holder;
    TSearchProgressRelay relay;
    TfrmTRKMain window(&holder, &relay);
    window.show();
    bool ok = Save(window, Folder, "main-idle-200.png");
    ok = ScanAndSave(window, Tree, Folder, "main-results-200.png") && ok;
    for (auto [page, name] : {std::pair{TSettingsPage::spPath, "settings-path-200.png"},
                              {TSettingsPage::spAdv, "settings-filters-200.png"},
                              {TSettingsPage::spSys, "settings-system-200.png"}}) {
        TAppConfig config = AppConfig;
        TfrmDFSettings settings(page, config, &window);
        settings.show();
        ok = Save(settings, Folder, name) && ok;
    }
    return ok;
}

bool LanguageShots(const QString& Folder, const TTempTree& Tree) {
    bool ok = true;
    for (auto [language, name] :
         {std::pair{"Japanese", "main-japanese.png"}, {"Russian", "main-russian.png"}}) {
        TSearchHolper holder;
        TSearchProgressRelay relay;
        TfrmTRKMain window(&holder, &relay);
        SwitchLanguage(language); // after the window has read the configured one
        AppConfig.includePath = {(Tree.Path() + QStringLiteral("/Documents")).toStdString(),
                                 (Tree.Path() + QStringLiteral("/Pictures")).toStdString()};
        AppConfig.CompareMode = 2;
        window.resize(window.minimumSize()); // the narrowest the window gets
        window.show();
        ok =
            Save(window, Folder, (QByteArray(name).replace(".png", "-idle.png")).constData()) && ok;
        ok = ScanAndSave(window, Tree, Folder, name) && ok;
    }
    SwitchLanguage("English");
    return ok;
}

bool BackupShot(const QString& Folder, const TTempTree& Tree) {
    // Three archives named by when they were made, as the deletion writes them.
    for (const char* name :
         {"TRK46358.3847222222.bak", "TRK46362.7118055556.bak", "TRK46369.4270833333.bak"})
        Tree.Write(QStringLiteral("backups/") + QLatin1String(name), QByteArray(183000, 'z'));
    AppConfig.backPath = (Tree.Path() + QStringLiteral("/backups")).toStdString();
    TfrmBackup backup;
    backup.show();
    Settle(kSettle);
    if (auto* list = backup.findChild<QTreeWidget*>(QStringLiteral("lvFiles"));
        list && list->topLevelItemCount() > 1) {
        list->topLevelItem(1)->setCheckState(0, Qt::Checked);
        list->setCurrentItem(list->topLevelItem(2));
    }
    return Save(backup, Folder, "backup-manager.png");
}

bool SaveAs(QWidget& Window, const QString& Folder, const QString& Prefix, const char* Name) {
    return Save(Window, Folder, (Prefix + QLatin1String(Name)).toUtf8().constData());
}

// Every window of the program at its usual size in one language: what a user sees first.
bool EveryWindow(const QString& Folder, const TTempTree& Tree, const QString& Language,
                 const QString& Scale) {
    const QString prefix = Language + u'-' + Scale + u'-';
    bool ok = true;
    TSearchHolper holder;
    TSearchProgressRelay relay;
    TfrmTRKMain window(&holder, &relay);
    SwitchLanguage(Language.toStdString());
    AppConfig.includePath = {(Tree.Path() + QStringLiteral("/Documents")).toStdString(),
                             (Tree.Path() + QStringLiteral("/Pictures")).toStdString()};
    AppConfig.CompareMode = 1;
    AppConfig.ShowPreview = false;
    window.show();
    ok = SaveAs(window, Folder, prefix, "main-idle.png") && ok;
    ok = ScanAndSave(window, Tree, Folder,
                     (prefix + QStringLiteral("main-results.png")).toUtf8().constData()) &&
         ok;
    // The preview strip open with nothing in it, then the narrowest window.
    if (auto* preview = window.findChild<TSkinButton*>(QStringLiteral("btnPreview"))) {
        preview->click();
        window.FileView()->setCurrentIndex({});
        ok = SaveAs(window, Folder, prefix, "main-preview-empty.png") && ok;
        preview->click();
    }
    window.resize(window.minimumSize());
    ok = SaveAs(window, Folder, prefix, "main-results-narrowest.png") && ok;
    window.resize(TImgData::Instance().Metrics().MainWindowSize);
    for (auto [page, name] : {std::pair{TSettingsPage::spPath, "settings-path.png"},
                              {TSettingsPage::spAdv, "settings-filters.png"},
                              {TSettingsPage::spSys, "settings-system.png"}}) {
        TAppConfig config = AppConfig;
        TfrmDFSettings settings(page, config, &window);
        settings.show();
        ok = SaveAs(settings, Folder, prefix, name) && ok;
    }
    Tree.Write(QStringLiteral("backups/TRK46358.3847222222.bak"), QByteArray(183000, 'z'));
    Tree.Write(QStringLiteral("backups/TRK46369.4270833333.bak"), QByteArray(2300000, 'z'));
    AppConfig.backPath = (Tree.Path() + QStringLiteral("/backups")).toStdString();
    {
        TfrmBackup backup(&window);
        backup.show();
        ok = SaveAs(backup, Folder, prefix, "backup-manager.png") && ok;
    }
    return ok;
}

} // namespace

int main(int argc, char* argv[]) {
    TPrivateHome home;
    const bool scaled = argc > 2 && QByteArray(argv[2]) == "2";
    if (scaled)
        qputenv("QT_SCALE_FACTOR", "2");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString folder = ShotFolder(argc, argv);
    TImgData skin;
    skin.ApplyTo(app);
    TTempTree tree;
    MakeTree(tree);
    if (argc > 3) {
        bool ok = true;
        for (const QString& language : QString::fromLocal8Bit(argv[3]).split(u','))
            ok = EveryWindow(folder, tree, language,
                             scaled ? QStringLiteral("200") : QStringLiteral("100")) &&
                 ok;
        return ok ? 0 : 1;
    }
    const bool ok = scaled ? ScaledShots(folder, tree)
                           : LanguageShots(folder, tree) && BackupShot(folder, tree);
    return ok ? 0 : 1;
}
