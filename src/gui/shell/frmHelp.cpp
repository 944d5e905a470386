// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/shell/frmHelp.h"

#include "config/AppConfig.h"
#include "config/LangText.h"
#include "gui/shell/AddressOpener.h"
#include "gui/shell/QtTranslations.h"
#include "gui/shell/ShippedPages.h"
#include "gui/toolkit/CaptionBar.h"
#include "gui/toolkit/LanguageFonts.h"

#include <QDir>
#include <QFileInfo>
#include <QShowEvent>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// The language-text section that holds the guide's captions and the "LangCode" entry used to pick
// the guide's language.
const QString kTranslation = QStringLiteral("Translation");

QString ShippedFolder() {
    return QString::fromStdString(ShippedPageFolder().string());
}

// Passes the language's "LangCode" text through TQtTranslations::LocaleName, so GuideFile gets a
// Qt locale name to match against the guide's file names.
QString CurrentLocale() {
    return TQtTranslations::LocaleName(GetLangText(kTranslation, QStringLiteral("LangCode")));
}

// Links are resolved against the current page before this test, so a relative link such as
// "other.md#part" also counts as a page of the guide.
bool IsShippedPage(const QUrl& Link) {
    return Link.isLocalFile() && Link.toLocalFile().endsWith(QStringLiteral(".md"));
}

} // namespace

TfrmHelp::TfrmHelp(QWidget* Parent) : TSkinDialog(Parent), FBrowser(new QTextBrowser) {
    setObjectName(QStringLiteral("frmHelp"));
    setModal(false);
    SetResizable(true);
    FBrowser->setObjectName(QStringLiteral("txtGuide"));
    FBrowser->setFrameShape(QFrame::NoFrame);
    // Every link passes OpenLink: a page of the guide stays here, nothing else loads here.
    FBrowser->setOpenLinks(false);
    FBrowser->setOpenExternalLinks(false);
    connect(FBrowser, &QTextBrowser::anchorClicked, this, &TfrmHelp::OpenLink);
    auto* layout = new QVBoxLayout(ClientArea());
    layout->setContentsMargins(16, 8, 8, 8);
    layout->addWidget(FBrowser);
    resize(760, 600);
    // The guide follows a language switch while it is open.
    const int handler = AddLanguageChangedHandler([this] { localize(); });
    connect(this, &QObject::destroyed, [handler] { RemoveLanguageChangedHandler(handler); });
}

// Only direct children of Parent are searched, so each parent keeps one help window; with a null
// Parent every call creates a new window.
TfrmHelp* TfrmHelp::ShowHelp(QWidget* Parent) {
    auto* help =
        Parent ? Parent->findChild<TfrmHelp*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    if (!help)
        help = new TfrmHelp(Parent);
    help->show();
    help->raise();
    help->activateWindow();
    return help;
}

bool TfrmHelp::GuideAvailable() {
    return !GuideFile(ShippedFolder(), CurrentLocale()).isEmpty();
}

// Candidates are tried in order and the first existing file wins. For example, "pt_BR" tries
// user-guide.pt_BR.md, then user-guide.pt.md, then UserGuidePage. For "de", section() returns "de"
// itself, so only one localized name is tried. An empty Locale tries UserGuidePage alone.
QString TfrmHelp::GuideFile(const QString& Folder, const QString& Locale) {
    const QDir folder(Folder);
    QStringList names;
    if (!Locale.isEmpty()) {
        names << QStringLiteral("user-guide.%1.md").arg(Locale);
        const QString language = Locale.section(u'_', 0, 0);
        if (language != Locale)
            names << QStringLiteral("user-guide.%1.md").arg(language);
    }
    names << QString::fromLatin1(UserGuidePage);
    for (const QString& name : names) {
        const QFileInfo file(folder.filePath(name));
        if (file.isFile())
            return file.absoluteFilePath();
    }
    return {};
}

QString TfrmHelp::MenuCaption() {
    // With no help address configured, the guide is shown in this window, so the plain help
    // caption is used; the online caption's fallback is its own key.
    if (AppConfig.Services.Help.empty())
        return GetLangText(kTranslation, QStringLiteral("ppmHelp"), QStringLiteral("Help"));
    return GetLangText(kTranslation, QStringLiteral("ppmHelpOnline"),
                       QStringLiteral("ppmHelpOnline"));
}

void TfrmHelp::showEvent(QShowEvent* Event) {
    // Only shows requested by the program reload the texts. Shows from the window system, such as
    // restoring after minimising, do not.
    if (!Event->spontaneous())
        localize();
    TSkinDialog::showEvent(Event);
}

void TfrmHelp::localize() {
    const QFont font = LanguageFont();
    setFont(font);
    CopyFaceTo(CaptionBar(), font);
    const QString title =
        GetLangText(kTranslation, QStringLiteral("ppmHelp"), QStringLiteral("Help"));
    CaptionBar()->SetTitle(title);
    setWindowTitle(title);
    const QString guide = GuideFile(ShippedFolder(), CurrentLocale());
    // An unchanged guide file is not loaded again, so a title change or a repeated show keeps the
    // reader's place in the guide.
    if (guide == FShown)
        return;
    FShown = guide;
    if (guide.isEmpty())
        FBrowser->setMarkdown(QStringLiteral("# ") + title);
    else
        FBrowser->setSource(QUrl::fromLocalFile(guide), QTextDocument::MarkdownResource);
}

void TfrmHelp::OpenLink(const QUrl& Link) {
    // Resolving against the current source turns relative links into paths inside the shipped
    // folder.
    const QUrl target = FBrowser->source().resolved(Link);
    if (IsShippedPage(target)) {
        // Another page of the guide, or a place in this one.
        if (target.adjusted(QUrl::RemoveFragment) ==
            FBrowser->source().adjusted(QUrl::RemoveFragment))
            FBrowser->scrollToAnchor(target.fragment());
        else
            FBrowser->setSource(target, QTextDocument::MarkdownResource);
        return;
    }
    // A bare "#anchor" that did not resolve to a local page, as when no file source is set, still
    // scrolls within the shown text.
    if (Link.isRelative() && Link.path().isEmpty()) {
        FBrowser->scrollToAnchor(Link.fragment());
        return;
    }
    // Only addresses that IsWebAddress accepts and mailto links leave the window; any other link
    // is ignored.
    if (IsWebAddress(Link.toString().toStdString()) || Link.scheme() == QStringLiteral("mailto"))
        OpenAddress(Link.toString().toStdString());
}
