// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/shell/MainFormMenu.h"

#include "app/online/CheckUpdate.h"
#include "config/AppConfig.h"
#include "config/LangLiteral.h"
#include "config/RegionalEdition.h"
#include "gui/mainwindow/frmTRKMain.h"
#include "gui/settings/frmDFSettings.h"
#include "gui/shell/AddressOpener.h"
#include "gui/shell/frmAbout.h"
#include "gui/shell/frmHelp.h"
#include "gui/toolkit/CaptionBar.h"
#include "gui/toolkit/MessageDlg.h"
#include "gui/toolkit/SkinPopupMenu.h"
#include "gui/toolkit/WindowMask.h"
#include "platform/LocalTime.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace {

// One menu row: the tag that MenuClick switches on, and the name used as object name and as the
// caption's key under "Translation". The separators' tags 5 and 9 are numbers no TTag uses.
struct TEntry {
    int Tag;
    const char* Name;
};

// The order the menu shows; "-" makes a separator.
const TEntry Entries[] = {
    {TMainFormMenu::tgHelpOnline, "ppmHelpOnline"},
    {TMainFormMenu::tgForum, "ppmForum"},
    {TMainFormMenu::tgHomepage, "ppmHomepage"},
    {TMainFormMenu::tgContactUs, "ppmContactUs"},
    {5, "-"},
    {TMainFormMenu::tgCheckUpdates, "ppmCheckUpdates"},
    {TMainFormMenu::tgSettings, "ppmSettings"},
    {TMainFormMenu::tgRestoreFile, "ppmRestoreFile"},
    {9, "-"},
    {TMainFormMenu::tgLanguage, "ppmLanguage"},
    {TMainFormMenu::tgAbout, "ppmAbout"},
};

} // namespace

// A second call returns the menu already among the window's direct children. A second menu would
// register its own keyed actions on the window and its own language handler.
TMainFormMenu* TMainFormMenu::InitMainMenu(TfrmTRKMain* Window) {
    if (auto* existing = Window->findChild<TMainFormMenu*>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    return new TMainFormMenu(Window);
}

// The updater folder starts as the program's own folder; SetUpdaterFolder can move it later.
TMainFormMenu::TMainFormMenu(TfrmTRKMain* Window)
    : QObject(Window), FWindow(Window), FMenu(new TSkinPopupMenu(Window)),
      FUpdaterFolder(QCoreApplication::applicationDirPath()) {
    setObjectName(QStringLiteral("MainFormMenu"));
    FMenu->setObjectName(QStringLiteral("pmsys"));
    // The menu button is added to the caption bar's existing buttons, not put in their place.
    FWindow->CaptionBar()->SetButtons(FWindow->CaptionBar()->Buttons() | TCaptionBar::cbMenu);
    FWindow->CaptionBar()->SetMenu(FMenu);
    AddMenumItem();
    // The handler captures this, so the destructor must remove it before the object goes. Each
    // language switch then rebuilds the captions and the language submenu's check mark.
    FLanguageHandler = AddLanguageChangedHandler([this] { AddMenumItem(); });
}

TMainFormMenu::~TMainFormMenu() {
    RemoveLanguageChangedHandler(FLanguageHandler);
}

void TMainFormMenu::AddMenumItem() {
    // Each call starts from an empty menu. The only actions that survive are the keyed ones this
    // object owns.
    FMenu->Clear();
    for (const TEntry& item : Entries) {
        if (item.Tag == tgLanguage) {
            TSkinPopupMenu* languages = FMenu->AddSubMenu(
                LangText("Translation", item.Name, QLatin1String(item.Name)), item.Tag);
            languages->setObjectName(QLatin1String(item.Name));
            // The current language file's stem; it is matched against each language's base name.
            const std::string current = CurrentLanguagePath().stem().string();
            int tag = tgFirstLanguage;
            for (const TLanguageEntry& language : ListLanguages()) {
                // An entry is checked when its native name equals the configured language, or when
                // its base name equals the current file's stem.
                const bool checked =
                    language.NativeName == AppConfig.Lang || language.BaseName == current;
                // Tags count up from tgFirstLanguage in ListLanguages order, so the third language
                // gets 102. The base name stored in the tooltip is what ChooseLanguage later
                // switches to.
                QAction* entry = languages->AddRadioEntry(
                    QString::fromStdString(language.NativeName), tag++, checked);
                entry->setToolTip(QString::fromStdString(language.BaseName));
                connect(entry, &QAction::triggered, this, [this, entry] { ChooseLanguage(entry); });
            }
            // The submenu takes the place of the tgLanguage row, so nothing else is added for that
            // tag.
            continue;
        }
        // Help, settings and backups reuse their single action: only the caption is refreshed
        // before it is put back into the menu.
        if (QAction* keyed = KeyedEntry(item.Tag)) {
            // Made once: the window holds it too, and a second one would make its key
            // ambiguous.
            keyed->setText(LangText("Translation", item.Name, QLatin1String(item.Name)));
            FMenu->addAction(keyed);
            continue;
        }
        // The name "-" yields a separator, which gets no object name and no click handler. Other
        // rows get their translated caption, with the name itself as the fallback text.
        QAction* entry =
            FMenu->AddEntry(QString::fromLatin1(item.Name) == QStringLiteral("-")
                                ? QStringLiteral("-")
                                : LangText("Translation", item.Name, QLatin1String(item.Name)),
                            item.Tag);
        if (entry->isSeparator())
            continue;
        entry->setObjectName(QLatin1String(item.Name));
        connect(entry, &QAction::triggered, this,
                [this, tag = item.Tag, entry] { MenuClick(tag, entry); });
    }

    // Visibility is decided after all rows exist. Help stays while either a help address or the
    // shipped guide is there. The forum also needs a non-regional edition. The other rows need
    // their own address.
    const TServiceUrls& services = AppConfig.Services;
    const std::pair<int, bool> shown[] = {
        {tgHelpOnline, !services.Help.empty() || TfrmHelp::GuideAvailable()},
        {tgForum, !services.Forum.empty() && !RegionalEdition()},
        {tgHomepage, !services.Home.empty()},
        {tgContactUs, !services.Contact.empty()},
        {tgCheckUpdates, !services.Update.empty()},
    };
    // Settings, backups, languages and About are not in this table and keep whatever visibility
    // they already have.
    for (const auto& [tag, visible] : shown)
        FMenu->EntryByTag(tag)->setVisible(visible);
    // The help caption comes from TfrmHelp last, replacing the translated one set above.
    FMenu->EntryByTag(tgHelpOnline)->setText(TfrmHelp::MenuCaption());
}

// For tags without a key this returns null, which sends AddMenumItem down its ordinary path.
QAction* TMainFormMenu::KeyedEntry(int Tag) {
    // The keys work with the menu shut, so the window holds these entries too.
    static const std::pair<int, QKeySequence> keys[] = {
        {tgHelpOnline, QKeySequence(Qt::Key_F1)},
        {tgSettings, QKeySequence(Qt::CTRL | Qt::Key_Comma)},
        {tgRestoreFile, QKeySequence(Qt::CTRL | Qt::Key_B)},
    };
    for (const auto& [tag, key] : keys) {
        if (tag != Tag)
            continue;
        // The action made on an earlier rebuild is returned, so each key stays registered on the
        // window exactly once.
        if (QAction* made = FKeyed.value(Tag))
            return made;
        // Owned by this object, not the menu: the menu's clear() must not take it away.
        auto* entry = new QAction(this);
        entry->setData(Tag);
        // Takes the object name of the matching row in Entries.
        for (const TEntry& item : Entries)
            if (item.Tag == Tag)
                entry->setObjectName(QLatin1String(item.Name));
        entry->setShortcut(key);
        // Added to the main window with window scope, the key works anywhere in that window, even
        // while the menu is shut.
        entry->setShortcutContext(Qt::WindowShortcut);
        connect(entry, &QAction::triggered, this, [this, Tag, entry] { MenuClick(Tag, entry); });
        FWindow->addAction(entry);
        FKeyed.insert(Tag, entry);
        return entry;
    }
    return nullptr;
}

// The entry argument is unused. Tags with no case here, such as the language entries at 100 and
// above, do nothing.
void TMainFormMenu::MenuClick(int Tag, QAction*) {
    const TServiceUrls& services = AppConfig.Services;
    switch (Tag) {
    // With no help address, the built-in guide window opens instead of a browser.
    case tgHelpOnline:
        if (services.Help.empty())
            TfrmHelp::ShowHelp(FWindow);
        else
            OpenAddress(services.Help);
        break;
    case tgForum:
        OpenAddress(services.Forum);
        break;
    case tgHomepage:
        OpenAddress(services.Home);
        break;
    // Through ContactAddress, a bare e-mail address opens as a mailto address.
    case tgContactUs:
        OpenAddress(ContactAddress(services.Contact));
        break;
    case tgCheckUpdates:
        // The user asked, so "no new version" is reported too.
        DoCheckNewVer(true);
        break;
    case tgSettings:
        FWindow->OpenSettings(TSettingsPage::spSys);
        break;
    case tgRestoreFile:
        FWindow->ppmRestoreFileClick();
        break;
    case tgAbout:
        ShowAbout();
        break;
    default:
        break;
    }
}

void TMainFormMenu::ChooseLanguage(QAction* Entry) {
    // The entry is checked at once, so the menu shows the choice. The base name is copied out of
    // the tooltip because the queued call may run after the entry is gone.
    Entry->setChecked(true);
    // The switch rebuilds this menu, which deletes the entry still being triggered: later.
    QMetaObject::invokeMethod(
        this, [name = Entry->toolTip().toStdString()] { SwitchLanguage(name); },
        Qt::QueuedConnection);
}

void TMainFormMenu::ShowAbout() {
    // The main window is covered before the modal About window runs. exec blocks until About is
    // shut, and both objects live only for this call.
    TWindowMask mask(FWindow);
    mask.Cover();
    TfrmAbout about(FWindow);
    about.exec();
}

void TMainFormMenu::DoCheckNewVer(bool ShowHint) {
    // UpdateRequestUrl builds the request from the update service and the edition; an empty result
    // means there is nothing to ask.
    const std::string url = UpdateRequestUrl(AppConfig.Services.Update, RegionalEdition());
    if (url.empty())
        return; // no service configured: nothing is asked
    if (FCheck) {
        // One question at a time; the user's wish to hear the outcome joins the running one.
        fShowNewVerInfo = fShowNewVerInfo || ShowHint;
        return;
    }
    // A new check starts from this call's wish alone, so an earlier request to hear the outcome
    // does not carry over.
    fShowNewVerInfo = ShowHint;
    // The time of the last check is stamped when the request starts, whatever the answer later
    // turns out to be.
    AppConfig.LastUpdate = platform::NowLocalDateTime();
    // The check gets this program's build, the request address, the temp folder and a 30-second
    // limit. Parenting it to this object ties its lifetime to the menu's.
    FCheck = new TCheckUpdate(AppConfig.AppInfo.Build, url, QDir::tempPath().toStdString(),
                              std::chrono::seconds(30), this);
    // A plain pointer is kept for the lambda, because FCheck, a QPointer, is cleared inside the
    // handler.
    TCheckUpdate* check = FCheck;
    connect(
        check, &TCheckUpdate::Finished, this,
        [this, check] {
            // The answer is copied out first, then the check is scheduled for deletion and
            // forgotten. A check started from CheckNewVerFinished is then not refused as still
            // running.
            const TUpdateAnswer answer = check->Answer();
            check->deleteLater();
            FCheck = nullptr;
            CheckNewVerFinished(answer.InfoData, answer.DownloadUrl, answer.Build);
        },
        Qt::QueuedConnection);
    check->Start();
}

// The security-product marker is tested first, then a build newer than ours. The "nothing new"
// message shows only when the user asked, so an equal or older build on an automatic check stays
// silent. updateCheckHandled is emitted in every case.
void TMainFormMenu::CheckNewVerFinished(const std::string& InfoFile, const std::string& DownLink,
                                        int Build) {
    if (DownLink == SecurityProductMarker) {
        // The warning is forced when the user asked; an automatic check warns only once per run.
        WarnMalwareBlock(fShowNewVerInfo);
    } else if (AppConfig.AppInfo.Build < Build) {
        const int answer = ShowMessageDlg(
            mtInformation,
            GetLangText(QStringLiteral("Message"), QStringLiteral("newver"),
                        QStringLiteral("A new version is found. Do you want an upgrade now?")),
            mbYes | mbNo, FWindow);
        if (answer == mrYes) {
            // The updater must be an executable file named upkeeper in FUpdaterFolder. It is given
            // the answer's info data and the current language file's path.
            const QFileInfo updater(QDir(FUpdaterFolder).filePath(QStringLiteral("upkeeper")));
            if (updater.isFile() && updater.isExecutable() &&
                QProcess::startDetached(updater.absoluteFilePath(),
                                        {QString::fromStdString(InfoFile),
                                         QString::fromStdString(CurrentLanguagePath().string())})) {
                // The program ends only after the updater has started, through the test's handler
                // when one is set.
                if (FQuit)
                    FQuit();
                else
                    QCoreApplication::quit();
            } else if (IsWebAddress(DownLink)) {
                // The answer came over the network: nothing but a web page is ever opened.
                OpenAddress(DownLink);
            }
        }
    } else if (fShowNewVerInfo) {
        ShowMessageDlg(mtInformation,
                       GetLangText(QStringLiteral("Message"), QStringLiteral("nonewver"),
                                   QStringLiteral("No effective update found.")),
                       mbOK, FWindow);
        // Cleared after the message so that it is said once.
        fShowNewVerInfo = false;
    }
    emit updateCheckHandled();
}

void TMainFormMenu::WarnMalwareBlock(bool Force) {
    // Without Force the warning is skipped after the first one of this run. A forced warning
    // always shows and sets the flag as well.
    if (!Force && FWarningShown)
        return;
    const QString builtIn = QStringLiteral(
        "MalwareBytes is detected to block %s from working. Click OK to get the solution.");
    QString text = GetLangText(QStringLiteral("Message"), QStringLiteral("MWDetected"), builtIn);
    // A translation without the %s placeholder is replaced by the built-in text, so the program's
    // name always appears.
    if (!text.contains(QStringLiteral("%s")))
        text = builtIn;
    text.replace(QStringLiteral("%s"), QStringLiteral("Tarnwick"));
    ShowMessageDlg(mtWarning, text, mbOK, FWindow);
    // Help then opens as the help entry does: the configured address, else the built-in guide.
    if (AppConfig.Services.Help.empty())
        TfrmHelp::ShowHelp(FWindow);
    else
        OpenAddress(AppConfig.Services.Help);
    FWarningShown = true;
}
