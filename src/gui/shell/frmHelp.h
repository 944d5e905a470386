// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "gui/toolkit/SkinDialog.h"

#include <QString>

class QTextBrowser;
class QUrl;

/// The user guide shipped with the program, shown in the program itself: the guide of the
/// current language where a translation is shipped, else the English one. Qt renders the
/// Markdown, so nothing depends on what the desktop does with a ".md" file. Links between the
/// shipped pages stay in the window; web and mail addresses go to the user's programs. A
/// window beside the main window, not modal, one per main window; GUI thread.
class TfrmHelp final : public TSkinDialog {
    Q_OBJECT
public:
    explicit TfrmHelp(QWidget* Parent = nullptr);

    /// Shows the help window of Parent, creating it on first use, raised and active.
    static TfrmHelp* ShowHelp(QWidget* Parent);
    /// True when the shipped guide is there to be shown.
    static bool GuideAvailable();
    /// The guide in Folder for a Qt locale name such as "pt_BR": user-guide.pt_BR.md, then
    /// user-guide.pt.md, then user-guide.md; empty when none of them is a file.
    static QString GuideFile(const QString& Folder, const QString& Locale);
    /// The menu's caption for help: "Help" when the guide is shown here, the caption of the
    /// online help when a help address is configured.
    static QString MenuCaption();

    QTextBrowser* Browser() const { return FBrowser; }
    /// The window's title and the guide in the current language.
    void localize();

protected:
    void showEvent(QShowEvent* Event) override;

private:
    void OpenLink(const QUrl& Link);

    QTextBrowser* FBrowser;
    QString FShown;
};
