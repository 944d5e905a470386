// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/shell/frmAbout.h"

#include "config/AppConfig.h"
#include "config/LangText.h"
#include "gui/shell/AddressOpener.h"
#include "gui/shell/ShippedPages.h"
#include "gui/toolkit/CaptionBar.h"
#include "gui/toolkit/ImgData.h"
#include "gui/toolkit/LanguageFonts.h"
#include "gui/toolkit/SkinButton.h"
#include "gui/toolkit/SkinLabel.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>
#include <QShowEvent>
#include <algorithm>

namespace {

// The language-file section that every caption of this window is looked up in.
const QString kTranslation = QStringLiteral("Translation");

// The people who put the program into each language.
const char* const Credits = "German, French, Spanish, Portuguese (Brazil), Russian, Japanese "
                            "and Simplified Chinese: the Tarnwick translators.";

// The object name matters: localize builds each translation key from it.
template <class TControl> TControl* Named(TControl* Control, const char* Name) {
    Control->setObjectName(QLatin1String(Name));
    return Control;
}

// A link-style button with a hand cursor and underlined text. The email and home page links pass
// an empty text and set it afterwards.
TSkinButton* Link(const char* Name, const char* Text) {
    auto* link = Named(new TSkinButton(QLatin1String(Text), TButtonKind::bkLink), Name);
    link->setCursor(Qt::PointingHandCursor);
    QFont font = link->font();
    font.setUnderline(true);
    link->setFont(font);
    return link;
}

} // namespace

TfrmAbout::TfrmAbout(QWidget* Parent) : TSkinDialog(Parent) {
    setObjectName(QStringLiteral("frmAbout"));
    setAttribute(Qt::WA_StyledBackground);
    ClientArea()->setStyleSheet(QStringLiteral("background: white;"));

    auto* logo = Named(new QLabel, "imgLogo");
    // The application icon is drawn at 96 by 96 pixels.
    logo->setPixmap(TImgData::Instance().AppIcon().pixmap(QSize(96, 96)));
    logo->setAlignment(Qt::AlignTop | Qt::AlignHCenter);

    // These English captions are also the fallbacks, because localize passes each label's current
    // text as the default.
    lblVersion = Named(new TSkinLabel(QStringLiteral("Version:")), "lblVersion");
    // The version value is not in localize's lists, so it is never translated.
    lblVersionValue = Named(new TSkinLabel(VersionText()), "lblVersionValue");
    lblEmail = Named(new TSkinLabel(QStringLiteral("E-mail:")), "lblEmail");
    lblHomepage = Named(new TSkinLabel(QStringLiteral("Home page:")), "lblHomepage");
    lblThanks = Named(new TSkinLabel(QStringLiteral("Thanks to our translators:")), "lblThanks");
    lblCredits =
        Named(new TSkinLabel(QLatin1String(Credits), TLabelRole::lrSecondary), "lblCredits");
    lblCredits->setWordWrap(true);

    // contact is the address actually opened, with a bare e-mail turned into mailto, while the
    // link shows the configured value as written. ContactAddress returns empty input unchanged, so
    // contact is empty exactly when the setting is.
    const std::string contact = ContactAddress(AppConfig.Services.Contact);
    const std::string home = AppConfig.Services.Home;
    lnkEmail = Link("lnkEmail", "");
    lnkEmail->setText(QString::fromStdString(AppConfig.Services.Contact));
    lnkHomepage = Link("lnkHomepage", "");
    lnkHomepage->setText(QString::fromStdString(home));
    // Nothing points at a service nobody configured.
    for (QWidget* unused : {static_cast<QWidget*>(lblEmail), static_cast<QWidget*>(lnkEmail)})
        unused->setVisible(!contact.empty());
    for (QWidget* unused : {static_cast<QWidget*>(lblHomepage), static_cast<QWidget*>(lnkHomepage)})
        unused->setVisible(!home.empty());
    // The contact and home addresses are captured when the window is built. The three page links
    // below read the configuration again on each click.
    connect(lnkEmail, &QPushButton::clicked, this, [contact] { OpenAddress(contact); });
    connect(lnkHomepage, &QPushButton::clicked, this, [home] { OpenAddress(home); });

    // With neither a configured address nor a shipped file, PageAddress returns an empty string,
    // and OpenAddress then refuses it, so the click does nothing.
    lblPrivacy = Link("lblPrivacy", "Privacy Policy");
    lblUninstall = Link("lblUninstall", "Uninstall instructions");
    lblEula = Link("lblEula", "License agreement");
    connect(lblPrivacy, &QPushButton::clicked, this,
            [] { OpenAddress(PageAddress(AppConfig.Services.Privacy, PrivacyPage)); });
    connect(lblUninstall, &QPushButton::clicked, this,
            [] { OpenAddress(PageAddress(AppConfig.Services.Uninstall, UninstallPage)); });
    connect(lblEula, &QPushButton::clicked, this,
            [] { OpenAddress(PageAddress(AppConfig.Services.License, LicensePage)); });

    // Captions sit in column 0 and values in column 1, which takes all spare width. Hidden rows
    // leave no visible gap.
    auto* facts = new QGridLayout;
    facts->setHorizontalSpacing(8);
    facts->addWidget(lblVersion, 0, 0);
    facts->addWidget(lblVersionValue, 0, 1);
    facts->addWidget(lblEmail, 1, 0);
    facts->addWidget(lnkEmail, 1, 1, Qt::AlignLeft);
    facts->addWidget(lblHomepage, 2, 0);
    facts->addWidget(lnkHomepage, 2, 1, Qt::AlignLeft);
    facts->setColumnStretch(1, 1);

    auto* text = new QVBoxLayout;
    text->setSpacing(8);
    text->addLayout(facts);
    text->addSpacing(8);
    text->addWidget(lblThanks);
    text->addWidget(lblCredits);
    text->addStretch(1);

    auto* top = new QHBoxLayout;
    top->setSpacing(24);
    top->addWidget(logo, 0, Qt::AlignTop);
    top->addLayout(text, 1);

    auto* links = new QHBoxLayout;
    links->setSpacing(16);
    links->addWidget(lblPrivacy);
    links->addWidget(lblUninstall);
    links->addWidget(lblEula);
    links->addStretch(1);

    auto* layout = new QVBoxLayout(ClientArea());
    layout->setContentsMargins(24, 20, 24, 16);
    layout->addLayout(top, 1);
    layout->addLayout(links);
    // The caption bar's own height is added to 305, so it does not take room from the content.
    resize(490, 305 + CaptionBar()->sizeHint().height());
}

QString TfrmAbout::VersionText() {
    return QString::fromStdString(ShownVersionText(AppConfig));
}

void TfrmAbout::showEvent(QShowEvent* Event) {
    // Texts are re-read only when the program shows the window, not when the window system shows
    // it again, such as after minimising.
    if (!Event->spontaneous())
        localize();
    TSkinDialog::showEvent(Event);
}

void TfrmAbout::localize() {
    const QFont base = LanguageFont();
    setFont(base);
    CopyFaceTo(CaptionBar(), base);
    // The title goes to both the system window title and the skinned caption bar.
    const QString title = GetLangText(kTranslation, QStringLiteral("frmAbout.caption"),
                                      QStringLiteral("About Tarnwick"));
    setWindowTitle(title);
    CaptionBar()->SetTitle(title);
    // Keys are built as window name, control name and ".Caption", for example
    // "frmAbout.lblVersion.Caption".
    for (TSkinLabel* label : {lblVersion, lblEmail, lblHomepage, lblThanks})
        label->setText(GetLangText(
            kTranslation, objectName() + u'.' + label->objectName() + QStringLiteral(".Caption"),
            label->text()));
    // The three page links use the same key scheme, for example "frmAbout.lblPrivacy.Caption".
    for (TSkinButton* link : {lblPrivacy, lblUninstall, lblEula})
        link->setText(GetLangText(
            kTranslation, objectName() + u'.' + link->objectName() + QStringLiteral(".Caption"),
            link->text()));
    // Longer words than English's must not be cut off: the window widens instead.
    ClientArea()->layout()->activate();
    // The width becomes the larger of the current width and the size hint, so the window never
    // narrows; the height stays as it is.
    resize(std::max(width(), sizeHint().width()), height());
}
