// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <functional>

/// How an embedded browser looks: the support centre keeps its scroll bars, the newsletter
/// shows none; neither offers the browser's context menu. Flat scroll bars and the 3D border
/// have no meaning in this engine and are kept only so that callers can say what they want.
struct TEnhancedWebBrowserUI {
    bool EnableScrollBars = true;
    bool EnableFlatScrollBars = false;
    bool EnableContextMenu = true;
    bool Enable3DBorder = true;
};

/// The embedded browser of the program's online pages, on Qt WebEngine. It tells its owner
/// about every navigation of the main frame before it happens (the owner may cancel it), and
/// about the pages' pseudo-addresses ("javascript:screenshot;" and its kind), which this
/// engine runs as script instead of navigating: a script put into every page at its creation
/// turns them into a message to the program. A page that asks for a new window gets none:
/// the address goes to the owner, which may hand it to the system's browser.
class TWebBrowserWithUI final : public QWebEngineView {
    Q_OBJECT
public:
    explicit TWebBrowserWithUI(QWidget* Parent = nullptr);

    const TEnhancedWebBrowserUI& UISettings() const { return FUISettings; }
    void SetUISettings(const TEnhancedWebBrowserUI& Settings);

    /// Called before each navigation of the main frame; false cancels it.
    std::function<bool(const QUrl& Address)> BeforeNavigate;
    /// Runs Script in the page's main world; errors are ignored, and nothing happens while
    /// no page is loaded.
    void RunPageScript(const QString& Script);

signals:
    /// A page navigated to one of the pseudo-addresses, given whole.
    void pseudoAddress(const QString& Address);
    /// A page asked to open Address in a new window.
    void newWindowRequested(const QUrl& Address);

private:
    friend class TWebBrowserPage;
    TEnhancedWebBrowserUI FUISettings;
};

/// Whether a page may have Address opened outside the program: http, https and mailto only.
bool MayOpenOutside(const QUrl& Address);
/// Hands Address to the system's browser or mail program when MayOpenOutside allows it;
/// false when refused or when no program could be started.
bool OpenOutside(const QUrl& Address);
/// Tests put their own recorder in the place of the system's programs (an empty function
/// brings those back).
void SetOutsideOpener(std::function<bool(const QUrl& Address)> Opener);

/// What the embedded browser needs before the application object exists: shared OpenGL
/// contexts, and Chromium's sandbox switched off when, and only when, the program runs as
/// root (the sandbox refuses to start there). A normal user keeps the sandbox.
void PrepareEmbeddedBrowser();
/// The sandbox part of it for the user id Uid: only uid 0 sets QTWEBENGINE_DISABLE_SANDBOX
/// (a value the environment already has is kept).
void DisableSandboxForRoot(unsigned Uid);
