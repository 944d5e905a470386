// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/online/CheckUpdate.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <functional>
#include <string>

class QAction;
class TSkinPopupMenu;
class TfrmTRKMain;

/// The main menu behind the main window's caption-bar menu button: help (F1), forum, home
/// page, contact, the update check, settings (Ctrl+,), the backup manager (Ctrl+B), the
/// languages and About. Entries for a service without a configured address are hidden; help
/// falls back to the shipped user guide. The menu rebuilds itself in the new language after
/// every switch. It also runs the update check and acts on its answer. One per main window,
/// owned by it; GUI thread.
class TMainFormMenu final : public QObject {
    Q_OBJECT
public:
    enum TTag {
        tgHelpOnline = 1,
        tgForum = 2,
        tgHomepage = 3,
        tgContactUs = 4,
        tgCheckUpdates = 6,
        tgSettings = 7,
        tgRestoreFile = 8,
        tgLanguage = 10,
        tgAbout = 11,
        /// Language entries count from here, in the order of the installed languages.
        tgFirstLanguage = 100,
    };

    /// The window's menu, created and put on its menu button on the first call.
    static TMainFormMenu* InitMainMenu(TfrmTRKMain* Window);
    ~TMainFormMenu() override;

    TSkinPopupMenu* Menu() const { return FMenu; }
    /// Clears the menu and builds every entry and the language submenu afresh.
    void AddMenumItem();
    /// Runs the command of an entry's tag.
    void MenuClick(int Tag, QAction* Entry);

    /// Starts an update check; ShowHint: the user asked, so "nothing new" is said too.
    void DoCheckNewVer(bool ShowHint);
    /// The running check, or null.
    TCheckUpdate* RunningCheck() const { return FCheck; }
    /// Acts on an answer: the security-product warning, the question about a newer build
    /// (then the updater beside the program, else the download page) or "nothing new".
    void CheckNewVerFinished(const std::string& InfoFile, const std::string& DownLink, int Build);
    /// The warning about a security product that blocked the check; once per run unless
    /// Force.
    void WarnMalwareBlock(bool Force);

    /// Where the updater is looked for (the program's folder); tests point it elsewhere.
    void SetUpdaterFolder(const QString& Folder) { FUpdaterFolder = Folder; }
    /// Called instead of ending the program after the updater started; tests record it.
    void SetQuitHandler(std::function<void()> Quit) { FQuit = std::move(Quit); }

signals:
    /// The answer of an update check was acted on (for tests and the start-up tasks).
    void updateCheckHandled();

private:
    explicit TMainFormMenu(TfrmTRKMain* Window);
    void ChooseLanguage(QAction* Entry);
    /// The entry of a tag that has a key (help, settings, backups), made on first use and
    /// kept across rebuilds; null for other tags.
    QAction* KeyedEntry(int Tag);
    void ShowAbout();

    TfrmTRKMain* FWindow;
    TSkinPopupMenu* FMenu;
    QHash<int, QAction*> FKeyed;
    QPointer<TCheckUpdate> FCheck;
    bool fShowNewVerInfo = false;
    bool FWarningShown = false;
    int FLanguageHandler = 0;
    QString FUpdaterFolder;
    std::function<void()> FQuit;
};
