// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/web/WebBrowserWithUI.h"

#include "platform/SystemHelpers.h"

#include <QCoreApplication>
#include <QPointer>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <cstdlib>
#include <unistd.h>

namespace {

// The marker of the console message that carries a pseudo-address to the program.
const QString kMarker = QStringLiteral("tarnwick-pseudo-address:");

// "javascript:screenshot;" runs as the script "screenshot;", "javascript:add-image;" as
// "add - image;". Getters on the page's window catch those names; the "add" getter waits for
// "image" or "file" in the same task. A page that declares a variable of these names gets a
// plain variable back as soon as it assigns one.
const char* kPseudoAddressScript = R"JS(
(function () {
  if (window.__tarnwickPseudo) return;
  Object.defineProperty(window, '__tarnwickPseudo', { value: true });
  var marker = 'tarnwick-pseudo-address:';
  var pendingAdd = false;
  function accessor(name, onRead) {
    Object.defineProperty(window, name, {
      configurable: true,
      get: function () { onRead(); return undefined; },
      set: function (value) {
        Object.defineProperty(window, name, {
          configurable: true, writable: true, enumerable: true, value: value });
      }
    });
  }
  accessor('screenshot', function () { console.info(marker + 'javascript:screenshot;'); });
  accessor('add', function () {
    pendingAdd = true;
    setTimeout(function () { pendingAdd = false; }, 0);
  });
  ['image', 'file'].forEach(function (kind) {
    accessor(kind, function () {
      if (!pendingAdd) return;
      pendingAdd = false;
      console.info(marker + 'javascript:add-' + kind + ';');
    });
  });
})();
)JS";

} // namespace

/// The page behind the view: navigations, console messages and new windows.
class TWebBrowserPage final : public QWebEnginePage {
public:
    explicit TWebBrowserPage(TWebBrowserWithUI* View) : QWebEnginePage(View), FView(View) {}

protected:
    bool acceptNavigationRequest(const QUrl& Address, NavigationType, bool IsMainFrame) override {
        if (Address.scheme() == QLatin1String("javascript")) {
            // Some engine versions do hand these over: the same message as from the script.
            emit FView->pseudoAddress(Address.toString());
            return false;
        }
        if (!IsMainFrame || !FView->BeforeNavigate)
            return true;
        return FView->BeforeNavigate(Address);
    }

    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString& Message, int,
                                  const QString&) override {
        if (Message.startsWith(kMarker))
            emit FView->pseudoAddress(Message.mid(kMarker.size()));
    }

    QWebEnginePage* createWindow(WebWindowType) override {
        // A throw-away page learns the address the new window would load, hands it on and
        // goes; the page that asked never gets a window of its own.
        auto* catcher = new TNewWindowCatcher(FView);
        return catcher;
    }

private:
    class TNewWindowCatcher final : public QWebEnginePage {
    public:
        explicit TNewWindowCatcher(TWebBrowserWithUI* View) : QWebEnginePage(View), FView(View) {}

    protected:
        bool acceptNavigationRequest(const QUrl& Address, NavigationType, bool) override {
            if (!FDone && FView) {
                FDone = true;
                emit FView->newWindowRequested(Address);
            }
            deleteLater();
            return false;
        }

    private:
        QPointer<TWebBrowserWithUI> FView;
        bool FDone = false;
    };

    TWebBrowserWithUI* FView;
};

TWebBrowserWithUI::TWebBrowserWithUI(QWidget* Parent) : QWebEngineView(Parent) {
    auto* page = new TWebBrowserPage(this);
    QWebEngineScript script;
    script.setName(QStringLiteral("pseudo-addresses"));
    script.setSourceCode(QString::fromUtf8(kPseudoAddressScript));
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(false);
    page->scripts().insert(script);
    setPage(page);
    SetUISettings(FUISettings);
}

void TWebBrowserWithUI::SetUISettings(const TEnhancedWebBrowserUI& Settings) {
    FUISettings = Settings;
    settings()->setAttribute(QWebEngineSettings::ShowScrollBars, Settings.EnableScrollBars);
    setContextMenuPolicy(Settings.EnableContextMenu ? Qt::DefaultContextMenu : Qt::NoContextMenu);
}

void TWebBrowserWithUI::RunPageScript(const QString& Script) {
    if (url().isEmpty())
        return;
    page()->runJavaScript(Script, QWebEngineScript::MainWorld);
}

bool MayOpenOutside(const QUrl& Address) {
    const QString scheme = Address.scheme().toLower();
    return Address.isValid() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
            scheme == QLatin1String("mailto"));
}

namespace {
std::function<bool(const QUrl&)>& OutsideOpener() {
    static std::function<bool(const QUrl&)> opener;
    return opener;
}
} // namespace

bool OpenOutside(const QUrl& Address) {
    if (!MayOpenOutside(Address))
        return false;
    if (OutsideOpener())
        return OutsideOpener()(Address);
    return OpenUrl(Address.toString(QUrl::FullyEncoded).toStdString());
}

void SetOutsideOpener(std::function<bool(const QUrl& Address)> Opener) {
    OutsideOpener() = std::move(Opener);
}

void PrepareEmbeddedBrowser() {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    DisableSandboxForRoot(::geteuid());
}

void DisableSandboxForRoot(unsigned Uid) {
    if (Uid == 0)
        ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
}
