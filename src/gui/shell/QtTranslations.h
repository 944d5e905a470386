// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>
#include <QTranslator>

/// Qt's own texts (the buttons and labels of the folder picker, the colour and save dialogs,
/// the edit boxes' menus) in the program's language: Qt's translations of the language
/// file's first "LangCode" are installed now and again after every language switch. Where
/// Qt ships none for that language, its English built-ins stay. GUI thread.
class TQtTranslations final : public QObject {
    Q_OBJECT
public:
    explicit TQtTranslations(QObject* Parent = nullptr);
    ~TQtTranslations() override;

    /// Installs the translations of the current language file; true when Qt has them.
    bool Load();
    /// The Qt locale name of a language file's "LangCode" ("0416|..." gives "pt_BR").
    static QString LocaleName(const QString& LangCode);

private:
    QTranslator FTranslator;
    bool FInstalled = false;
    int FHandler = 0;
};
