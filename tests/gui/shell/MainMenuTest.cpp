// SPDX-License-Identifier: GPL-3.0-or-later
// The main menu on the caption bar: its entries, keys and hidden services; every entry opens
// its window or page; a language switch re-captions the menu and the open windows; the
// update check's answers as the user meets them; and no network request at all with the
// default configuration.
#include "../../app/online/LocalHttpServer.h"
#include "DeleteTestSupport.h"
#include "app/online/CheckUpdate.h"
#include "config/AppConfig.h"
#include "config/LangText.h"
#include "config/RegionalEdition.h"
#include "gui/backup/frmBackup.h"
#include "gui/mainwindow/frmTRKMain.h"
#include "gui/settings/SysPage.h"
#include "gui/settings/frmDFSettings.h"
#include "gui/shell/AddressOpener.h"
#include "gui/shell/MainFormMenu.h"
#include "gui/shell/QtTranslations.h"
#include "gui/shell/StartupTasks.h"
#include "gui/shell/frmAbout.h"
#include "gui/shell/frmHelp.h"
#ifdef TARNWICK_WEB_BROWSER
#include "gui/web/OnlineServices.h"
#endif
#include "gui/toolkit/CaptionBar.h"
#include "gui/toolkit/CaptionButton.h"
#include "gui/toolkit/SkinButton.h"
#include "gui/toolkit/SkinLabel.h"
#include "gui/toolkit/SkinPopupMenu.h"
#include "gui/toolkit/WindowMask.h"
#include "platform/LocalTime.h"
#include "platform/OrliRegistry.h"

#include <QLibraryInfo>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextBrowser>
#include <cstdlib>

namespace {

using TReplies = std::map<std::string, std::string>;

/// Records the addresses handed to the desktop instead of opening them.
class TOpenRecorder {
public:
    // Installs a hook that appends each address to Opened and returns true, so callers see the
    // open as successful while nothing reaches the desktop.
    TOpenRecorder() {
        SetAddressOpener([this](const std::string& Address) {
            Opened << QString::fromStdString(Address);
            return true;
        });
    }
    // Replaces the hook with an empty function, so no later call writes into this recorder's list
    // after it is destroyed.
    ~TOpenRecorder() { SetAddressOpener({}); }
    QStringList Opened;
};

// Writes 1 or 0, closes the key and only then calls ReadRegionalEdition, so the edition takes
// effect before the next window and menu are built.
void SetRegionalEdition(bool Regional) {
    TOrliRegistry registry;
    registry.OpenKey("SOFTWARE\\Orlimen\\Tarnwick", true);
    registry.WriteInteger("IsJP", Regional ? 1 : 0);
    registry.CloseKey();
    ReadRegionalEdition();
}

TServiceUrls AllServices() {
    TServiceUrls services;
    services.Help = "https://help.example/guide";
    services.Forum = "https://forum.example/";
    services.Home = "https://home.example/";
    services.Contact = "support@home.example";
    services.Update = "https://updates.example";
    return services;
}

// Looks the key up in the "Translation" section with the key itself as fallback, so a missing text
// yields the key and never an empty caption.
QString Caption(const char* Key) {
    return GetLangText(QStringLiteral("Translation"), QLatin1String(Key), QLatin1String(Key));
}

/// The visible entries' object names in menu order ("-" for separators).
QStringList VisibleEntries(const TSkinPopupMenu* Menu) {
    // Hidden entries are skipped. An entry carrying a submenu is listed under the submenu's object
    // name, which is how "ppmLanguage" appears in AllEntries.
    QStringList names;
    for (const QAction* entry : Menu->actions())
        if (entry->isVisible())
            names << (entry->isSeparator()
                          ? QStringLiteral("-")
                          : (entry->menu() ? entry->menu()->objectName() : entry->objectName()));
    return names;
}

/// A main window with its menu. Creating the window loads the configuration, so the
/// addresses and the running build are set between the two.
struct TMenuWindow {
    // Members are built in declaration order, so Window exists before the constructor body
    // overwrites Services and Build, and those values are not replaced by the configuration load.
    TfrmTRKMain Window;
    TMainFormMenu* Menu = nullptr;
    explicit TMenuWindow(const TServiceUrls& Services = {}) {
        AppConfig.Services = Services;
        // The update cases compare against this build: 101 counts as newer, and 100 or 99 count as
        // no new version.
        AppConfig.AppInfo.Build = 100;
        // Built after the service edits, so which entries are visible follows the addresses just
        // set. A second call for the same window returns this same menu.
        Menu = TMainFormMenu::InitMainMenu(&Window);
    }
    // Tags run 1 to 11 in menu order, as entriesInOrderWithTheirKeysOnTheMenuButton checks.
    QAction* Entry(int Tag) const { return Menu->Menu()->EntryByTag(Tag); }
    // Bundles the menu and the message and feedback buttons into the form that TStartupTasks
    // takes.
    TStartupTargets Targets() { return {Menu, Window.MessageButton(), Window.FeedbackButton()}; }
};

QStringList Names(std::initializer_list<const char*> List) {
    QStringList names;
    for (const char* name : List)
        names << QLatin1String(name);
    return names;
}

// The full list of visible entries when every address is set, in the normal edition. The other
// cases are derived from it by removing names.
const QStringList AllEntries =
    Names({"ppmHelpOnline", "ppmForum", "ppmHomepage", "ppmContactUs", "-", "ppmCheckUpdates",
           "ppmSettings", "ppmRestoreFile", "-", "ppmLanguage", "ppmAbout"});

} // namespace

class TMainMenuTest : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test. It sets no_proxy again because the proxy tests unset it, and without
    // it, requests to the local test servers would follow any proxy variable left in the
    // environment.
    void init() {
        AppConfig.Services = {};
        SetRegionalEdition(false);
        ::setenv("no_proxy", "127.0.0.1", 1);
    }

    // Checks the caption-bar menu button, the single menu per window, the order of the tags, the
    // three shortcut keys, and that the language submenu has one entry per language file with only
    // English checked.
    void entriesInOrderWithTheirKeysOnTheMenuButton() {
        TMenuWindow w;
        QVERIFY(w.Window.CaptionBar()->Buttons().testFlag(TCaptionBar::cbMenu));
        QVERIFY(w.Window.CaptionBar()->MenuButton()->isVisibleTo(&w.Window));
        QCOMPARE(TMainFormMenu::InitMainMenu(&w.Window), w.Menu); // one per window
        const QList<QAction*> entries = w.Menu->Menu()->actions();
        // The count of 11 includes the two separators, and the loop below finds a tag on every one
        // of them, so separators also carry a tag in the sequence.
        QCOMPARE(entries.size(), 11);
        for (int tag = 1; tag <= 11; ++tag)
            QCOMPARE(TSkinPopupMenu::TagOf(entries[tag - 1]), tag);
        QCOMPARE(w.Entry(TMainFormMenu::tgHelpOnline)->shortcut(), QKeySequence(Qt::Key_F1));
        QCOMPARE(w.Entry(TMainFormMenu::tgSettings)->shortcut(),
                 QKeySequence(Qt::CTRL | Qt::Key_Comma));
        QCOMPARE(w.Entry(TMainFormMenu::tgRestoreFile)->shortcut(),
                 QKeySequence(Qt::CTRL | Qt::Key_B));
        QCOMPARE(w.Entry(TMainFormMenu::tgSettings)->text(), Caption("ppmSettings"));

        auto* languages = qobject_cast<TSkinPopupMenu*>(w.Entry(TMainFormMenu::tgLanguage)->menu());
        QVERIFY(languages);
        QCOMPARE(languages->actions().size(), static_cast<qsizetype>(ListLanguages().size()));
        QStringList checked;
        for (const QAction* language : languages->actions())
            if (language->isChecked())
                checked << language->toolTip();
        QCOMPARE(checked, QStringList{QStringLiteral("English")});
    }

    // With no addresses, Forum, Homepage, Contact and Check for updates are hidden and Help stays
    // for the shipped guide. The regional edition hides Forum even when every address is set.
    void servicesWithoutAnAddressAreHidden() {
        struct TCase {
            const char* Name;
            TServiceUrls Services;
            bool Regional;
            QStringList Shown;
        };
        QStringList noServices = AllEntries;
        for (const char* name : {"ppmForum", "ppmHomepage", "ppmContactUs", "ppmCheckUpdates"})
            noServices.removeOne(QLatin1String(name));
        QStringList regional = AllEntries;
        regional.removeOne(QStringLiteral("ppmForum"));
        const TCase cases[] = {
            {"default: the shipped guide only", {}, false, noServices},
            {"every address set", AllServices(), false, AllEntries},
            {"regional edition", AllServices(), true, regional},
        };
        for (const TCase& c : cases) {
            SetRegionalEdition(c.Regional);
            // The window is built after SetRegionalEdition so that its menu sees this case's
            // edition. The failure message lists the entries actually shown.
            TMenuWindow w(c.Services);
            QVERIFY2(VisibleEntries(w.Menu->Menu()) == c.Shown,
                     qPrintable(QString::fromLatin1(c.Name) + QStringLiteral(": ") +
                                VisibleEntries(w.Menu->Menu()).join(u' ')));
            // How often to check is offered only where there is something to check.
            TSysPage page(AppConfig);
            page.show();
            QCOMPARE(page.findChild<QWidget*>(QStringLiteral("cbbUpdates"))->isVisible(),
                     !c.Services.Update.empty());
        }
    }

    // The first half hands the four addresses to the recorder. The second half, with no addresses,
    // checks help, settings, restore and about, each opening its own window.
    void everyEntryOpensItsPageOrWindow() {
        TOpenRecorder recorder;
        {
            TMenuWindow w(AllServices());
            for (int tag : {TMainFormMenu::tgHelpOnline, TMainFormMenu::tgForum,
                            TMainFormMenu::tgHomepage, TMainFormMenu::tgContactUs})
                w.Entry(tag)->trigger();
            QCOMPARE(recorder.Opened,
                     Names({"https://help.example/guide", "https://forum.example/",
                            "https://home.example/", "mailto:support@home.example"}));
        }
        recorder.Opened.clear();
        TMenuWindow w;
        w.Window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w.Window));
        // Without an address, help shows the guide shipped beside the program in a window of
        // its own; nothing goes to the desktop.
        w.Entry(TMainFormMenu::tgHelpOnline)->trigger();
        QVERIFY(recorder.Opened.isEmpty());
        auto* help = w.Window.findChild<TfrmHelp*>();
        QVERIFY(help && help->isVisible());
        QVERIFY(
            help->Browser()->source().toLocalFile().endsWith(QStringLiteral("/doc/user-guide.md")));
        help->close();

        // The value starts at spPath, so the later comparison with spSys also proves that the
        // callback ran.
        TSettingsPage page = TSettingsPage::spPath;
        // The callback is registered before the trigger because the dialog is modal: the callback
        // reads the page and rejects the dialog, which lets the trigger return.
        WhenModalOpens<TfrmDFSettings>([&](TfrmDFSettings* settings) {
            page = settings->Page();
            settings->reject();
        });
        w.Entry(TMainFormMenu::tgSettings)->trigger();
        QCOMPARE(page, TSettingsPage::spSys);

        bool backupOpened = false;
        WhenModalOpens<TfrmBackup>([&](TfrmBackup* backup) {
            backupOpened = true;
            backup->reject();
        });
        w.Entry(TMainFormMenu::tgRestoreFile)->trigger();
        QVERIFY(backupOpened);

        // Cleared so that only the three links clicked inside About are counted below.
        recorder.Opened.clear();
        // The mask is looked for from inside the callback because it exists only while About is
        // open; after the dialog closes, the window must have no mask at all.
        bool masked = false;
        QString version;
        WhenModalOpens<TfrmAbout>([&](TfrmAbout* about) {
            const auto* mask = w.Window.findChild<TWindowMask*>();
            masked = mask && mask->isVisible();
            version = about->findChild<TSkinLabel*>(QStringLiteral("lblVersionValue"))->text();
            // Contact and home page have no address: their links are not offered.
            QVERIFY(!about->findChild<QWidget*>(QStringLiteral("lnkEmail"))->isVisible());
            for (const char* link : {"lblPrivacy", "lblUninstall", "lblEula"})
                about->findChild<TSkinButton*>(QLatin1String(link))->click();
            about->reject();
        });
        AppConfig.SetupVer = "1.3.9.53";
        w.Entry(TMainFormMenu::tgAbout)->trigger();
        QVERIFY(masked);
        QCOMPARE(version, QStringLiteral("1.3.9.53"));
        QVERIFY(!w.Window.findChild<TWindowMask*>()); // taken off after the window closed
        QCOMPARE(recorder.Opened.size(), 3);
        const char* pages[] = {"/doc/privacy.md", "/doc/uninstall.md", "/doc/LICENSE"};
        for (int i = 0; i < 3; ++i) {
            // Each link must reach the opener as a local file address that resolves to an existing
            // file in the doc folder, in the order privacy, uninstall, licence.
            const QString file = QUrl(recorder.Opened[i]).toLocalFile();
            QVERIFY2(file.endsWith(QLatin1String(pages[i])) && QFileInfo(file).isFile(),
                     qPrintable(recorder.Opened[i]));
        }
    }

    void f1ShowsTheShippedGuideInTheProgram() {
        TOpenRecorder recorder;
        TMenuWindow w;
        // With no help address the entry is captioned plainly "Help" instead of the online caption
        // that the last check of this test expects.
        QCOMPARE(w.Entry(TMainFormMenu::tgHelpOnline)->text(), QStringLiteral("Help"));
        w.Window.show();
        // The window is made active first so that the F1 key click reaches its shortcut.
        QApplication::setActiveWindow(&w.Window);
        QVERIFY(QTest::qWaitForWindowActive(&w.Window));
        QTest::keyClick(&w.Window, Qt::Key_F1);
        auto* help = w.Window.findChild<TfrmHelp*>();
        QVERIFY(help);
        QVERIFY(QTest::qWaitForWindowExposed(help));
        // The guide is read from beside the executable so that its first line can be compared with
        // what the help window renders.
        QFile guide(
            QFileInfo(QCoreApplication::applicationDirPath() + QStringLiteral("/doc/user-guide.md"))
                .absoluteFilePath());
        QVERIFY(guide.open(QIODevice::ReadOnly));
        const QString heading = QString::fromUtf8(guide.readLine()).trimmed();
        QVERIFY(heading.startsWith(QStringLiteral("# ")));
        // Rendered, not shown as Markdown source: the heading without its '#'.
        const QString shown = help->Browser()->document()->toPlainText();
        // mid(2) drops the leading "# ", so a first line of "# Guide" must appear as text starting
        // with "Guide".
        QVERIFY2(shown.startsWith(heading.mid(2)), qPrintable(shown.left(80)));
        QCOMPARE(help->Browser()->document()->firstBlock().blockFormat().headingLevel(), 1);
        QCOMPARE(help->windowTitle(), QStringLiteral("Help"));
        // A second press brings the same window forward.
        QApplication::setActiveWindow(&w.Window);
        w.Entry(TMainFormMenu::tgHelpOnline)->trigger();
        QCOMPARE(w.Window.findChildren<TfrmHelp*>().size(), 1);
        QVERIFY(recorder.Opened.isEmpty());

        // A configured help address keeps the online entry and its caption.
        TMenuWindow online(AllServices());
        QCOMPARE(online.Entry(TMainFormMenu::tgHelpOnline)->text(), Caption("ppmHelpOnline"));
    }

    // The expected choice order is the exact locale, then its language part, then the plain guide.
    // Traced: "pt_BR" picks pt_BR.md if present, else pt.md; "ja" with only German falls back to
    // user-guide.md; with no plain guide and "en", the result has an empty file name.
    void theGuideOfTheLanguageWhereOneIsShipped() {
        TTempTree folder;
        struct TCase {
            std::vector<const char*> Files;
            const char* Locale;
            const char* Shown; ///< empty: none
        };
        const TCase cases[] = {
            {{"user-guide.md", "user-guide.de.md"}, "de", "user-guide.de.md"},
            {{"user-guide.md", "user-guide.pt.md", "user-guide.pt_BR.md"},
             "pt_BR",
             "user-guide.pt_BR.md"},
            {{"user-guide.md", "user-guide.pt.md"}, "pt_BR", "user-guide.pt.md"},
            {{"user-guide.md", "user-guide.de.md"}, "ja", "user-guide.md"},
            {{"user-guide.md"}, "", "user-guide.md"},
            {{"user-guide.de.md"}, "en", ""},
        };
        for (const TCase& c : cases) {
            // The folder name joins locale and file count, so every case gets its own folder. For
            // example "pt_BR3" and "pt_BR2" differ, and the third case cannot see the pt_BR file
            // written by the second; the empty locale gives "1".
            const QString dir = folder.Path() + QStringLiteral("/") + QLatin1String(c.Locale) +
                                QString::number(c.Files.size());
            QDir().mkpath(dir);
            for (const char* file : c.Files)
                folder.Write(QFileInfo(dir).fileName() + QStringLiteral("/") + QLatin1String(file),
                             "# x\n");
            const QString shown = TfrmHelp::GuideFile(dir, QLatin1String(c.Locale));
            QCOMPARE(QFileInfo(shown).fileName(), QLatin1String(c.Shown));
        }
    }

    void aWebPageReachesTheBrowserThroughTheDesktop() {
        // No recorder: the real door, xdg-open, which hands web addresses to $BROWSER.
        TTempTree folder;
        const QString record = folder.Path() + QStringLiteral("/opened");
        // The script appends its first argument as one line to the record file, so each open
        // leaves one line behind.
        folder.Write(QStringLiteral("browser"),
                     "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + record.toUtf8() + "'\n");
        // Owner-only read, write and execute; without the execute bit the script could not be
        // started as the browser.
        QFile::setPermissions(folder.Path() + QStringLiteral("/browser"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("BROWSER", QFile::encodeName(folder.Path() + QStringLiteral("/browser")));
        // The desktop and display variables are cleared so that no desktop session is detected and
        // xdg-open takes its $BROWSER route.
        qunsetenv("XDG_CURRENT_DESKTOP");
        qunsetenv("DISPLAY");
        qunsetenv("WAYLAND_DISPLAY");
        TMenuWindow w(AllServices());
        w.Entry(TMainFormMenu::tgHomepage)->trigger();
        // Retried for up to 10 seconds because the browser runs as a separate process and writes
        // its record file later.
        QTRY_COMPARE_WITH_TIMEOUT(QString::fromUtf8(ReadAll(record)),
                                  QStringLiteral("https://home.example/\n"), 10000);
        qunsetenv("BROWSER");
    }

    // Ctrl+Comma and Ctrl+B must work with the menu never opened, so their actions must act on the
    // window itself.
    void keysOpenTheirWindowsWithTheMenuShut() {
        TMenuWindow w;
        w.Window.show();
        QApplication::setActiveWindow(&w.Window);
        QVERIFY(QTest::qWaitForWindowActive(&w.Window));
        TSettingsPage page = TSettingsPage::spPath;
        WhenModalOpens<TfrmDFSettings>([&](TfrmDFSettings* settings) {
            page = settings->Page();
            settings->reject();
        });
        QTest::keyClick(&w.Window, Qt::Key_Comma, Qt::ControlModifier);
        QCOMPARE(page, TSettingsPage::spSys);
        bool backupOpened = false;
        WhenModalOpens<TfrmBackup>([&](TfrmBackup* backup) {
            backupOpened = true;
            backup->reject();
        });
        QApplication::setActiveWindow(&w.Window); // the closed dialog took the activation along
        QVERIFY(QTest::qWaitForWindowActive(&w.Window));
        QTest::keyClick(&w.Window, Qt::Key_B, Qt::ControlModifier);
        QVERIFY(backupOpened);
    }

    // Triggering the German entry must save the language, rebuild the menu with German checked,
    // recaption the open window, and switch Qt's own texts where they are installed.
    void languageSwitchRecaptionsTheMenuAndTheWindows() {
        TMenuWindow w;
        w.Window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w.Window));
        TQtTranslations qtTexts;
        const QString englishScan =
            w.Window.findChild<TSkinButton*>(QStringLiteral("btnScan"))->text();
        auto* languages = qobject_cast<TSkinPopupMenu*>(w.Entry(TMainFormMenu::tgLanguage)->menu());
        QAction* german = nullptr;
        for (QAction* language : languages->actions())
            if (language->toolTip() == QStringLiteral("German"))
                german = language;
        QVERIFY(german);
        german->trigger();

        // Retried because the switch may finish after the trigger returns.
        QTRY_COMPARE(QString::fromStdString(CurrentLanguagePath().stem().string()),
                     QStringLiteral("German"));
        QCOMPARE(AppConfig.Lang, std::string("German"));
        QFile saved(QString::fromStdString(AppConfig.ConfigFile));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QVERIFY(saved.readAll().contains("Language=German"));
        // The menu was built afresh in German with German checked.
        QCOMPARE(w.Entry(TMainFormMenu::tgSettings)->text(), Caption("ppmSettings"));
        // The Caption comparison alone would also pass on the key fallback; the literal proves the
        // text is German.
        QCOMPARE(w.Entry(TMainFormMenu::tgSettings)->text(), QStringLiteral("Einstellungen"));
        // Fetched again, since the submenu held from before the switch belongs to the menu that
        // was replaced.
        languages = qobject_cast<TSkinPopupMenu*>(w.Entry(TMainFormMenu::tgLanguage)->menu());
        for (const QAction* language : languages->actions())
            QCOMPARE(language->isChecked(), language->toolTip() == QStringLiteral("German"));
        // The open main window follows at once.
        const QString germanScan =
            w.Window.findChild<TSkinButton*>(QStringLiteral("btnScan"))->text();
        QCOMPARE(germanScan, GetLangText(QStringLiteral("Translation"),
                                         QStringLiteral("frmTRKMain.btnScan.caption")));
        QVERIFY(germanScan != englishScan);
        // Qt's own dialogs follow where Qt's translations are installed.
        const QDir qtTranslations(QLibraryInfo::path(QLibraryInfo::TranslationsPath));
        // The Qt check runs only where qtbase_de.qm exists, so machines without Qt's translations
        // still pass.
        if (qtTranslations.exists(QStringLiteral("qtbase_de.qm")))
            QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"),
                     QStringLiteral("Abbrechen"));

        // Switching back leaves English for the tests that follow. The English "Cancel" is checked
        // unconditionally because it is the untranslated source text.
        SwitchLanguage("English");
        QCOMPARE(w.Entry(TMainFormMenu::tgSettings)->text(), QStringLiteral("Settings"));
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
    }

    // The menu is rebuilt on every switch; its keyed entries must not pile up on the window,
    // where two actions with one key make the key do nothing at all.
    void keysStillWorkAfterLanguageSwitches() {
        TOpenRecorder opened;
        TMenuWindow w(AllServices());
        w.Window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w.Window));
        // Any "Ambiguous shortcut" warning for the rest of this test fails it, which is how keys
        // piling up after the two rebuilds would show.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("Ambiguous shortcut")));
        SwitchLanguage("German");
        SwitchLanguage("English");
        const std::pair<int, QKeyCombination> keys[] = {
            {TMainFormMenu::tgHelpOnline, QKeyCombination(Qt::Key_F1)},
            {TMainFormMenu::tgSettings, QKeyCombination(Qt::ControlModifier, Qt::Key_Comma)},
            {TMainFormMenu::tgRestoreFile, QKeyCombination(Qt::ControlModifier, Qt::Key_B)},
        };
        for (const auto& [tag, key] : keys) {
            QAction* entry = w.Entry(tag);
            QVERIFY(entry);
            // One action per key on the window, the one the menu shows.
            int sameKey = 0;
            for (const QAction* held : w.Window.actions())
                sameKey += held->shortcut() == QKeySequence(key) ? 1 : 0;
            QCOMPARE(sameKey, 1);
            QVERIFY(w.Window.actions().contains(entry));
            QSignalSpy fired(entry, &QAction::triggered);
            // Settings and Restore open modal dialogs, so a rejecter is registered to let the key
            // click return. Help has an address here and goes to the recorder instead.
            if (tag != TMainFormMenu::tgHelpOnline)
                WhenModalOpens<QDialog>([](QDialog* Dialog) { Dialog->reject(); });
            QApplication::setActiveWindow(&w.Window);
            QVERIFY(QTest::qWaitForWindowActive(&w.Window));
            QTest::keyClick(&w.Window, key.key(), key.keyboardModifiers());
            QCOMPARE(fired.count(), 1);
        }
        // Only F1 reached the opener, and with the configured help address.
        QCOMPARE(opened.Opened, QStringList{QStringLiteral("https://help.example/guide")});
    }

    void qtLocaleOfEveryLanguageFile() {
        const std::pair<const char*, const char*> cases[] = {
            {"0409|0809", "en"},    {"0407|0807", "de"}, {"040C", "fr"}, {"0C0A|040A", "es"},
            {"0416", "pt_BR"},      {"0816", "pt_PT"},   {"0419", "ru"}, {"0411", "ja"},
            {"0804|1004", "zh_CN"}, {"0404", "zh_TW"},   {"", "en"},     {"zz", "en"},
        };
        // Each entry is one code or a "|"-separated list. The empty string and an unrecognised
        // code both give "en".
        for (const auto& [codes, locale] : cases)
            QCOMPARE(TQtTranslations::LocaleName(QLatin1String(codes)), QLatin1String(locale));
    }

    // Each case serves one reply body, then compares the message boxes shown and the addresses
    // opened. UserAsked false stands for the automatic check, which stays silent when there is no
    // new version, while an asked check reports "nonewver".
    void updateAnswersAsTheUserMeetsThem() {
        struct TCase {
            const char* Name;
            std::string Body;
            bool UserAsked;
            TMsgDlgBtn Answer;
            QStringList Boxes;  ///< message keys of the boxes shown
            QStringList Opened; ///< addresses handed to the desktop ("guide": the shipped one)
        };
        const auto answer = [](int Build, const char* Url) {
            return "{\"stopped\":0,\"build\":" + std::to_string(Build) +
                   ",\"blog_url\":\"b\",\"url\":\"" + Url + "\",\"update_info\":\"notes\"}";
        };
        const TCase cases[] = {
            {"newer, declined",
             answer(101, "https://dl.example/t"),
             true,
             mbNo,
             Names({"newver"}),
             {}},
            {"newer, accepted, no updater: the download page", answer(101, "https://dl.example/t"),
             false, mbYes, Names({"newver"}), Names({"https://dl.example/t"})},
            {"newer, accepted, not a web address: nothing opens",
             answer(101, "file:///etc/passwd"),
             true,
             mbYes,
             Names({"newver"}),
             {}},
            {"same build, asked",
             answer(100, "https://dl.example/t"),
             true,
             mbOK,
             Names({"nonewver"}),
             {}},
            {"same build, automatic", answer(100, "https://dl.example/t"), false, mbOK, {}, {}},
            {"older build, asked",
             answer(99, "https://dl.example/t"),
             true,
             mbOK,
             Names({"nonewver"}),
             {}},
            {"stopped",
             "{\"stopped\":1,\"build\":999,\"blog_url\":\"\",\"url\":\"\",\"update_info\":\"\"}",
             true,
             mbOK,
             Names({"nonewver"}),
             {}},
            {"garbage", "<html>hello</html>", true, mbOK, Names({"nonewver"}), {}},
            {"security product", "<p>Malwarebytes</p>", false, mbOK, Names({"MWDetected"}),
             Names({"guide"})},
        };
        // An empty folder is used as the updater folder, so accepting a newer build finds no
        // updater and falls back to opening the download page.
        TTempTree noUpdater;
        for (const TCase& c : cases) {
            // The server answers only the getinfo path. Update is the server's root address, so
            // the menu appends that path itself, and the case expects exactly one request.
            TLocalHttpServer server(TReplies{{"/software_update/getinfo.php?p_id=2",
                                              TLocalHttpServer::Reply("200 OK", c.Body)}});
            TServiceUrls services;
            services.Update = server.Url("");
            TOpenRecorder recorder;
            TMenuWindow w(services);
            w.Menu->SetUpdaterFolder(noUpdater.Path());
            QSignalSpy handled(w.Menu, &TMainFormMenu::updateCheckHandled);
            // Answers every message box with this case's button and records the texts in order.
            TBoxAnswerer boxes(c.Answer);
            AppConfig.LastUpdate = 0;
            w.Menu->DoCheckNewVer(c.UserAsked);
            // Checked before the wait: the check stamps LastUpdate as it starts, not when the
            // reply arrives.
            QVERIFY(AppConfig.LastUpdate > platform::NowLocalDateTime() - 0.01);
            QVERIFY2(handled.wait(20000), c.Name);
            QCOMPARE(server.Requests().size(), 1u);
            QStringList expected;
            for (const QString& key : c.Boxes)
                expected << (key == QStringLiteral("MWDetected")
                                 ? MessageText("MWDetected")
                                       .replace(QStringLiteral("%s"), QStringLiteral("Tarnwick"))
                                 : MessageText(key.toLatin1().constData()));
            QVERIFY2(boxes.Texts() == expected, c.Name);
            // "guide": the shipped guide, shown in the help window, not by the desktop.
            QStringList opened = c.Opened;
            // removeAll returns how many were removed; the "guide" marker leaves the desktop list
            // and becomes the expectation that the help window is visible.
            const bool guide = opened.removeAll(QStringLiteral("guide")) > 0;
            QCOMPARE(recorder.Opened, opened);
            const auto* help = w.Window.findChild<TfrmHelp*>();
            QVERIFY2((help && help->isVisible()) == guide, c.Name);
        }
    }

    // A body naming the security product is served for four checks in the order automatic,
    // automatic, asked, asked. The first automatic check and both asked ones warn, which makes 3
    // boxes.
    void securityWarningOncePerRunUnlessAsked() {
        TLocalHttpServer server(TReplies{{"/software_update/getinfo.php?p_id=2",
                                          TLocalHttpServer::Reply("200 OK", "Malwarebytes")}});
        TServiceUrls services;
        services.Update = server.Url("");
        TOpenRecorder recorder;
        TMenuWindow w(services);
        TBoxAnswerer boxes(mbOK);
        // One spy serves the whole loop; each wait returns on the next emission, so the checks run
        // one after another.
        QSignalSpy handled(w.Menu, &TMainFormMenu::updateCheckHandled);
        for (bool asked : {false, false, true, true}) {
            w.Menu->DoCheckNewVer(asked);
            QVERIFY(handled.wait(20000));
        }
        QCOMPARE(boxes.Count(), 3); // the second automatic check stays quiet
    }

    void acceptedUpdateStartsTheUpdaterAndEnds() {
        TTempTree folder;
        const QString record = folder.Path() + QStringLiteral("/arguments");
        folder.Write(QStringLiteral("upkeeper"),
                     "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + record.toUtf8() + "'\n");
        QFile::setPermissions(folder.Path() + QStringLiteral("/upkeeper"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        TLocalHttpServer server(TReplies{
            {"/software_update/getinfo.php?p_id=2",
             TLocalHttpServer::Reply(
                 "200 OK",
                 "{\"stopped\":0,\"build\":101,\"blog_url\":\"b\",\"url\":\"https://dl.example/t\","
                 "\"update_info\":\"notes\"}")}});
        TServiceUrls services;
        services.Update = server.Url("");
        TOpenRecorder recorder;
        TMenuWindow w(services);
        w.Menu->SetUpdaterFolder(folder.Path());
        int quits = 0;
        // Replaces quitting with a counter so the test process keeps running; accepting the update
        // must ask for exactly one quit.
        w.Menu->SetQuitHandler([&] { ++quits; });
        TBoxAnswerer boxes(mbYes);
        QSignalSpy handled(w.Menu, &TMainFormMenu::updateCheckHandled);
        w.Menu->DoCheckNewVer(true);
        QVERIFY(handled.wait(20000));
        QCOMPARE(quits, 1);
        QVERIFY(recorder.Opened.isEmpty());
        // Retried because the updater runs as a separate process and writes its record later.
        QTRY_VERIFY(QFileInfo(record).size() > 0);
        const QStringList arguments =
            QString::fromUtf8(ReadAll(record)).split(u'\n', Qt::SkipEmptyParts);
        // The first argument is the saved reply in the temporary folder, containing build 101; the
        // second is the current language file's path.
        QCOMPARE(arguments.size(), 2);
        QVERIFY(QFileInfo(arguments[0]).isFile()); // the saved answer
        QCOMPARE(QFileInfo(arguments[0]).path(), QDir::tempPath());
        QVERIFY(ReadAll(arguments[0]).contains("\"build\":101"));
        QCOMPARE(arguments[1], QString::fromStdString(CurrentLanguagePath().string()));
        // Removed here, since the saved reply is left behind in the temporary folder.
        QFile::remove(arguments[0]);
    }

    void theRegionalEditionStartsWithoutForumNewsOrSupport() {
        // Every request of the process goes through this proxy, so it sees any that is made.
        TLocalHttpServer proxy(TReplies{});
        const QByteArray proxyUrl = QByteArray::fromStdString(proxy.Url(""));
        for (const char* name :
             {"http_proxy", "https_proxy", "all_proxy", "HTTPS_PROXY", "ALL_PROXY"})
            ::setenv(name, proxyUrl.constData(), 1);
        ::unsetenv("no_proxy");
        TServiceUrls services = AllServices();
        services.News = "http://news.example";
        services.Support = "http://support.example";
        services.Feedback = "http://support.example";
        // Regional edition with every address set, plus news and support: startup must make no
        // request, hide the message and feedback buttons and the forum entry, and create no online
        // services.
        SetRegionalEdition(true);
        {
            TMenuWindow w(services);
            w.Window.show();
            AppConfig.AutoUpdate = 3; // the update check is the regional edition's too
            auto* tasks = new TStartupTasks(&w.Window, w.Targets());
            QSignalSpy finished(tasks, &TStartupTasks::finished);
            QVERIFY(finished.wait(5000));
            // The extra 300 ms gives a request started near the end of the startup tasks time to
            // reach the proxy before it is checked.
            QTest::qWait(300);
            QVERIFY(proxy.Requests().empty());
            for (const char* button : {"btnmsg", "btnfeedback"})
                QVERIFY2(w.Window.findChild<QWidget*>(QLatin1String(button))->isHidden(), button);
            QVERIFY(!w.Entry(TMainFormMenu::tgForum)->isVisible());
#ifdef TARNWICK_WEB_BROWSER
            QVERIFY(!w.Window.findChild<TOnlineServices*>());
#endif
        }
#ifdef TARNWICK_WEB_BROWSER
        // The same start in the normal edition shows the message button and asks for the
        // news: the silence above is the edition's doing.
        SetRegionalEdition(false);
        services.Support.clear();
        services.Feedback.clear();
        {
            TMenuWindow w(services);
            w.Window.show();
            AppConfig.AutoUpdate = 3;
            new TStartupTasks(&w.Window, w.Targets());
            QTRY_VERIFY(w.Window.findChild<QWidget*>(QStringLiteral("btnmsg"))->isVisible());
            // Up to 20 seconds, since the normal edition's request for the news goes out
            // asynchronously.
            QTRY_VERIFY_WITH_TIMEOUT(!proxy.Requests().empty(), 20000);
            QVERIFY(w.Entry(TMainFormMenu::tgForum)->isVisible());
        }
#endif
        // The proxy variables are cleared so that later tests reach their local servers directly.
        for (const char* name :
             {"http_proxy", "https_proxy", "all_proxy", "HTTPS_PROXY", "ALL_PROXY"})
            ::unsetenv(name);
    }

    void defaultConfigurationMakesNoNetworkRequest() {
        // Every request of the process goes through this proxy, so it sees any that is made.
        TLocalHttpServer proxy(
            TReplies{{"http://updates.example/software_update/getinfo.php?p_id=2",
                      TLocalHttpServer::Reply("200 OK", "{\"stopped\":1}")}});
        const QByteArray proxyUrl = QByteArray::fromStdString(proxy.Url(""));
        for (const char* name :
             {"http_proxy", "https_proxy", "all_proxy", "HTTPS_PROXY", "ALL_PROXY"})
            ::setenv(name, proxyUrl.constData(), 1);
        ::unsetenv("no_proxy");
        {
            TMenuWindow w;
            w.Window.show();
            AppConfig.AutoUpdate = 0; // daily
            AppConfig.LastUpdate = 0; // and long due
            auto* tasks = new TStartupTasks(&w.Window, w.Targets());
            QSignalSpy finished(tasks, &TStartupTasks::finished);
            QVERIFY(finished.wait(5000));
            // No check is running right after startup finishes, so none was merely started and
            // still pending.
            QVERIFY(!w.Menu->RunningCheck());
            QTest::qWait(300);
            QVERIFY(proxy.Requests().empty());
            // LastUpdate is still 0, so no check was even begun, since a check stamps it as it
            // starts.
            QCOMPARE(AppConfig.LastUpdate, 0.0);
        }
        // The same start with an update service configured does ask, through the proxy: the
        // silence above is the configuration's doing.
        {
            TServiceUrls services;
            // The only difference from the first block is this address; the single request through
            // the proxy shows that the daily check does run when a service is set.
            services.Update = "http://updates.example";
            TMenuWindow w(services);
            w.Window.show();
            AppConfig.AutoUpdate = 0;
            AppConfig.LastUpdate = 0;
            QSignalSpy handled(w.Menu, &TMainFormMenu::updateCheckHandled);
            new TStartupTasks(&w.Window, w.Targets());
            QVERIFY(handled.wait(20000));
            QCOMPARE(proxy.Requests().size(), 1u);
            QVERIFY(AppConfig.LastUpdate > 0);
        }
        for (const char* name :
             {"http_proxy", "https_proxy", "all_proxy", "HTTPS_PROXY", "ALL_PROXY"})
            ::unsetenv(name);
    }
};

TARNWICK_GUI_TEST_MAIN(TMainMenuTest)

#include "MainMenuTest.moc"
