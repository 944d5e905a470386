// SPDX-License-Identifier: GPL-3.0-or-later
// Draws the main menu, its language submenu, the About window and the update question over
// the main window into PNG files, in English, German, Russian and Japanese, so that the look
// can be judged:
//   tarnwick_gui_shell_screenshots <folder>
#include "DeleteTestSupport.h"
#include "ScreenshotSupport.h"
#include "config/AppConfig.h"
#include "config/LangText.h"
#include "gui/mainwindow/frmTRKMain.h"
#include "gui/shell/AddressOpener.h"
#include "gui/shell/MainFormMenu.h"
#include "gui/shell/QtTranslations.h"
#include "gui/shell/frmAbout.h"
#include "gui/toolkit/CaptionBar.h"
#include "gui/toolkit/CaptionButton.h"
#include "gui/toolkit/SkinMessageBox.h"
#include "gui/toolkit/SkinPopupMenu.h"

#include <QElapsedTimer>
#include <QPainter>

namespace {

// The menus and dialogs take longer to appear than the default wait.
constexpr int kSettle = 200;

/// The main window with the given top-level windows (menus, dialogs) drawn where they stand.
bool SaveComposed(QWidget& Window, const QList<QWidget*>& Above, const QString& Path) {
    const QPoint origin = Window.mapToGlobal(QPoint(0, 0));
    QRect area(QPoint(0, 0), Window.size());
    for (QWidget* widget : Above)
        area |= QRect(widget->mapToGlobal(QPoint(0, 0)) - origin, widget->size());
    QPixmap canvas(area.size());
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    painter.drawPixmap(-area.topLeft(), Window.grab());
    for (QWidget* widget : Above)
        painter.drawPixmap(widget->mapToGlobal(QPoint(0, 0)) - origin - area.topLeft(),
                           widget->grab());
    painter.end();
    return SaveShot(canvas, Path);
}

/// Runs Grab on the next modal window as soon as it is up, then closes it.
void GrabModal(std::function<void(QWidget*)> Grab) {
    WhenModalOpens<QDialog>([Grab](QDialog* dialog) {
        Settle(kSettle);
        Grab(dialog);
        dialog->reject();
    });
}

} // namespace

int main(int argc, char* argv[]) {
    TPrivateHome home;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TImgData skin;
    skin.ApplyTo(app);
    SetAddressOpener([](const std::string&) { return true; });
    const QString folder = ShotFolder(argc, argv);

    TfrmTRKMain window;
    TQtTranslations qtTexts;
    // A configured update service, so that its entry shows as a user with one sees it.
    AppConfig.Services.Update = "https://updates.example";
    AppConfig.Services.Home = "https://tarnwick.example";
    AppConfig.SetupVer = "1.3.9.53";
    TMainFormMenu* menu = TMainFormMenu::InitMainMenu(&window);
    window.move(40, 40);
    window.show();
    Settle(400);
    bool saved = true;
    for (auto [language, code] :
         {std::pair{"English", "en"}, {"German", "de"}, {"Russian", "ru"}, {"Japanese", "ja"}}) {
        SwitchLanguage(language);
        Settle(kSettle);
        const QString suffix = u'-' + QLatin1String(code) + QStringLiteral(".png");
        TSkinPopupMenu* pmsys = menu->Menu();
        pmsys->PopupBelow(window.CaptionBar()->MenuButton());
        Settle(kSettle);
        saved = SaveComposed(window, {pmsys}, folder + QStringLiteral("/menu") + suffix) && saved;

        auto* languages =
            qobject_cast<TSkinPopupMenu*>(pmsys->EntryByTag(TMainFormMenu::tgLanguage)->menu());
        pmsys->setActiveAction(pmsys->EntryByTag(TMainFormMenu::tgLanguage));
        const QRect entry = pmsys->actionGeometry(pmsys->EntryByTag(TMainFormMenu::tgLanguage));
        languages->popup(pmsys->mapToGlobal(entry.topRight()));
        Settle(kSettle);
        saved = SaveComposed(window, {pmsys, languages},
                             folder + QStringLiteral("/menu-language") + suffix) &&
                saved;
        languages->hide();
        pmsys->hide();
        Settle(kSettle);

        GrabModal([&](QWidget* about) {
            saved =
                SaveComposed(window, {about}, folder + QStringLiteral("/about") + suffix) && saved;
        });
        pmsys->EntryByTag(TMainFormMenu::tgAbout)->trigger();
        Settle(kSettle);

        GrabModal([&](QWidget* question) {
            saved = SaveComposed(window, {question}, folder + QStringLiteral("/update") + suffix) &&
                    saved;
        });
        AppConfig.AppInfo.Build = 100;
        menu->CheckNewVerFinished("", "https://tarnwick.example/download", 101);
        Settle(kSettle);
    }
    return saved ? 0 : 1;
}
