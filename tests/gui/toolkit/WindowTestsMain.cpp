// SPDX-License-Identifier: GPL-3.0-or-later
#include "GuiTestSupport.h"
#include "WindowTests.h"

int main(int argc, char* argv[]) {
    TPrivateHome home;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // No desktop file manager answers: Show in folder goes straight to its fallback.
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    QApplication app(argc, argv);
    TImgData skin;
    skin.ApplyTo(app);
    return RunFeedbackTests(argc, argv) + RunAccessibilityTests(argc, argv) +
           RunTextFitTests(argc, argv);
}
