// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/shell/QtTranslations.h"

#include "config/LangFormat.h"
#include "config/LangText.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>

// The translations load once now and again on every language switch. The handler captures this, so
// the destructor removes it first.
TQtTranslations::TQtTranslations(QObject* Parent) : QObject(Parent) {
    Load();
    FHandler = AddLanguageChangedHandler([this] { Load(); });
}

TQtTranslations::~TQtTranslations() {
    RemoveLanguageChangedHandler(FHandler);
    // Only a translator that was actually installed is removed.
    if (FInstalled)
        QCoreApplication::removeTranslator(&FTranslator);
}

QString TQtTranslations::LocaleName(const QString& LangCode) {
    return LanguageLocaleName(LangCode);
}

bool TQtTranslations::Load() {
    // The old translator goes before the reload. A switch to English, or to a language Qt lacks,
    // then leaves Qt's English texts rather than the previous language's.
    if (FInstalled) {
        QCoreApplication::removeTranslator(&FTranslator);
        FInstalled = false;
    }
    const QLocale locale(
        LocaleName(GetLangText(QStringLiteral("Translation"), QStringLiteral("LangCode"))));
    // "qt" pulls in qtbase and the other modules' files of that language.
    if (locale.language() == QLocale::English ||
        !FTranslator.load(locale, QStringLiteral("qt"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    // The installation result is kept so that the destructor and the next Load know whether there
    // is anything to remove.
    FInstalled = QCoreApplication::installTranslator(&FTranslator);
    return FInstalled;
}
