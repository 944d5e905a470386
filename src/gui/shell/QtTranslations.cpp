// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/shell/QtTranslations.h"

#include "config/LangText.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>

TQtTranslations::TQtTranslations(QObject* Parent) : QObject(Parent) {
    Load();
    FHandler = AddLanguageChangedHandler([this] { Load(); });
}

TQtTranslations::~TQtTranslations() {
    RemoveLanguageChangedHandler(FHandler);
    if (FInstalled)
        QCoreApplication::removeTranslator(&FTranslator);
}

QString TQtTranslations::LocaleName(const QString& LangCode) {
    bool ok = false;
    const int id = LangCode.section(u'|', 0, 0).trimmed().toInt(&ok, 16);
    if (!ok)
        return QStringLiteral("en");
    // A language identifier is a primary language (low 10 bits) and a territory.
    switch (id & 0x3ff) {
    case 0x04:
        return id == 0x0804 || id == 0x1004 ? QStringLiteral("zh_CN") : QStringLiteral("zh_TW");
    case 0x07:
        return QStringLiteral("de");
    case 0x0a:
        return QStringLiteral("es");
    case 0x0c:
        return QStringLiteral("fr");
    case 0x11:
        return QStringLiteral("ja");
    case 0x16:
        return id == 0x0416 ? QStringLiteral("pt_BR") : QStringLiteral("pt_PT");
    case 0x19:
        return QStringLiteral("ru");
    default:
        return QStringLiteral("en");
    }
}

bool TQtTranslations::Load() {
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
    FInstalled = QCoreApplication::installTranslator(&FTranslator);
    return FInstalled;
}
