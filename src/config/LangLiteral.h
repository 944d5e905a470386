// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "config/LangText.h"

#include <QString>

/// The language file's text for a section and key written in the source as literals, with
/// the program's own text as Default: the one wrapper around GetLangText for QString
/// callers, so that no file needs its own.
inline QString LangText(const char* Section, const char* Key, const QString& Default = {}) {
    return GetLangText(QLatin1String(Section), QLatin1String(Key), Default);
}

/// The same with a default written as a UTF-8 literal.
inline QString LangText(const char* Section, const char* Key, const char* Default) {
    return LangText(Section, Key, QString::fromUtf8(Default));
}
