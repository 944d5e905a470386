// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "config/LangText.h"
#include "config/LanguageFont.h"

#include <QFont>
#include <QString>

/// The current language file's font, as every window localises with it.
inline QFont LanguageFont() {
    QFont font(QString::fromStdString(GetLangFontName()));
    font.setPointSize(GetLangFontSize());
    return font;
}

/// Gives a widget the face and size of Source, keeping its own weight and style.
template <class TWidget> void CopyFaceTo(TWidget* Widget, const QFont& Source) {
    QFont font = Widget->font();
    CopyFontFace(font, Source);
    Widget->setFont(font);
}
