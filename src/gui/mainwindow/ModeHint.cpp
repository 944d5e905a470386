// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/mainwindow/ModeHint.h"

#include "config/LangText.h"

#include <QComboBox>
#include <QEvent>
#include <array>

TModeHint::TModeHint(QComboBox* ModeBox, QWidget* Parent)
    : TSkinLabel({}, TLabelRole::lrSecondary, Parent), FModeBox(ModeBox) {
    setObjectName(QStringLiteral("lblModeHint"));
    setWordWrap(true); // a long translation takes a second line rather than losing its end
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setTextFormat(Qt::PlainText);
    if (!FModeBox)
        return;
    // Refilling the box for a new language ends with the choice set again: one signal
    // covers both.
    connect(FModeBox, &QComboBox::currentIndexChanged, this, &TModeHint::Follow);
    FModeBox->installEventFilter(this);
    setVisible(!FModeBox->isHidden());
    Follow();
}

QString TModeHint::ModeText(int Mode) {
    static const std::array<const char*, 7> keys = {
        "mdFileNameHint", "mdHashPartHint", "mdHashHint",    "mdZeroSizeHint",
        "mdFoldersHint",  "mdMissingHint",  "mdPicturesHint"};
    if (Mode < 0 || Mode >= static_cast<int>(keys.size()))
        return {};
    return GetLangText(QStringLiteral("Message"),
                       QLatin1String(keys[static_cast<std::size_t>(Mode)]), {});
}

void TModeHint::Follow() {
    setText(FModeBox ? ModeText(FModeBox->currentIndex()) : QString());
}

bool TModeHint::eventFilter(QObject* Watched, QEvent* Event) {
    if (Watched == FModeBox &&
        (Event->type() == QEvent::ShowToParent || Event->type() == QEvent::HideToParent))
        setVisible(Event->type() == QEvent::ShowToParent);
    return TSkinLabel::eventFilter(Watched, Event);
}
