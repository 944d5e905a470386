// SPDX-License-Identifier: GPL-3.0-or-later
// The settings window's tests: Qt Test on the offscreen platform with a private home.
#include "FilterPageTest.h"
#include "InputDialogTest.h"
#include "PathPageTest.h"
#include "ScanEndToEndTest.h"
#include "SettingsTestSupport.h"
#include "SysPageTest.h"
#include "config/LangText.h"
#include "engine/EnvironmentStrings.h"
#include "gui/toolkit/ImgData.h"

// Same setup as the screenshots program: the private home and the offscreen platform come before
// QApplication, then the skin, the environment strings and English.
int main(int argc, char* argv[]) {
    TPrivateHome home;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TImgData skin;
    skin.ApplyTo(app);
    InitEnvStrings();
    SetLanguage("English");
    NoPlatformDialogs();
    int failures = 0;
    // Each suite runs on a temporary object. qExec returns how many of its tests failed, and the
    // sum becomes the exit code, so 0 means no test failed.
    const auto run = [&](QObject&& Test) { failures += QTest::qExec(&Test, argc, argv); };
    run(TPathPageTest());
    run(TFilterPageTest());
    run(TSysPageTest());
    run(TInputDialogTest());
    run(TScanEndToEndTest());
    return failures;
}
