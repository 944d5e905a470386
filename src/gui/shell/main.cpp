// SPDX-License-Identifier: GPL-3.0-or-later
// The program entry: start-up state, the single-instance guard, the shared skin, the main
// window and the message loop, in that order.
#include "app/online/InstallStatus.h"
#include "config/AppConfig.h"
#include "gui/mainwindow/frmTRKMain.h"
#include "gui/shell/MainFormMenu.h"
#include "gui/shell/ProcessState.h"
#include "gui/shell/QtTranslations.h"
#include "gui/shell/SingleInstance.h"
#include "gui/shell/StartupTasks.h"
#include "gui/toolkit/ImgData.h"
#ifdef TARNWICK_WEB_BROWSER
#include "gui/web/WebBrowserWithUI.h"
#endif

#include <QApplication>

int main(int argc, char* argv[]) {
    InitProcessState();

    // A second start only brings the running window forward; it creates no window.
    TSingleInstance guard;
    if (!guard.Acquire()) {
        guard.RequestActivation();
        return 0;
    }
    // No elevation step: a Linux desktop program runs with the user's rights.

#ifdef TARNWICK_WEB_BROWSER
    PrepareEmbeddedBrowser();
#endif
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarnwick"));
    QApplication::setDesktopFileName(QStringLiteral("io.github.tarnwick.tarnwick"));
    guard.Listen();
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &guard, &TSingleInstance::StopListening);

    TImgData imgData;
    imgData.ApplyTo(app);
    // Loading the configuration ends with the installation check.
    SetInstallCheck(InstallStatusCheck);
    TfrmTRKMain window;
    // The window has loaded the configuration and with it the language.
    TQtTranslations qtTexts;
    TMainFormMenu* menu = TMainFormMenu::InitMainMenu(&window);
    QObject::connect(&guard, &TSingleInstance::activationRequested, &window,
                     &TfrmTRKMain::BringToFront);
    window.show();
    new TStartupTasks(&window, {menu, window.MessageButton(), window.FeedbackButton()});
    // The window's destructor saves the configuration; a running search is not waited for.
    return app.exec();
}
