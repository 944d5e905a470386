// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "gui/toolkit/SkinDialog.h"

class TSkinButton;
class TSkinLabel;

/// The About window: the product image, the recorded version, the contact and home-page
/// links, the translators' credits and the privacy, uninstall and licence pages. Links whose
/// address is not configured are left out; the three pages fall back to the shipped ones.
/// Shown modally over the main window, which its caller masks.
class TfrmAbout final : public TSkinDialog {
    Q_OBJECT
public:
    explicit TfrmAbout(QWidget* Parent = nullptr);

    /// The texts of the current language (each time the window is shown).
    void localize();
    /// The version shown: the recorded setup version, else the program's own.
    static QString VersionText();

protected:
    void showEvent(QShowEvent* Event) override;

private:
    TSkinLabel* lblVersion = nullptr;
    TSkinLabel* lblVersionValue = nullptr;
    TSkinLabel* lblEmail = nullptr;
    TSkinButton* lnkEmail = nullptr;
    TSkinLabel* lblHomepage = nullptr;
    TSkinButton* lnkHomepage = nullptr;
    TSkinLabel* lblThanks = nullptr;
    TSkinLabel* lblCredits = nullptr;
    TSkinButton* lblPrivacy = nullptr;
    TSkinButton* lblUninstall = nullptr;
    TSkinButton* lblEula = nullptr;
};
