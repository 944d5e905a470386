// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "GuiTestSupport.h"
#include "gui/web/WebBrowserWithUI.h"

#include <QEventLoop>
#include <QTimer>
#include <QVariant>

/// The value of Script in the browser's page, waiting for the engine's answer.
inline QVariant Evaluate(TWebBrowserWithUI* Browser, const QString& Script) {
    QVariant value;
    bool done = false;
    Browser->page()->runJavaScript(Script, [&](const QVariant& Result) {
        value = Result;
        done = true;
    });
    if (!QTest::qWaitFor([&] { return done; }, 60000))
        qWarning("The page did not answer");
    return value;
}

/// main() of a test program of the embedded browser: as TARNWICK_GUI_TEST_MAIN, with what
/// the engine needs before the application object exists.
#define TARNWICK_WEB_TEST_MAIN(...)                                                                \
    int main(int argc, char* argv[]) {                                                             \
        TPrivateHome home;                                                                         \
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") &&                                      \
            qEnvironmentVariableIsEmpty("DISPLAY"))                                                \
            qputenv("QT_QPA_PLATFORM", "offscreen");                                               \
        PrepareEmbeddedBrowser();                                                                  \
        QApplication app(argc, argv);                                                              \
        TImgData skin;                                                                             \
        skin.ApplyTo(app);                                                                         \
        return RunTests<__VA_ARGS__>(argc, argv);                                                  \
    }
