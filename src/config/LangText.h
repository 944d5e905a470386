// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "config/LanguageCatalog.h"
#include "config/LanguageFont.h"

#include <QString>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

/// The translation lookup and the choice of language, shared by every window and by the
/// online services. All functions may be called from any thread; SetLanguage and
/// SwitchLanguage belong on the GUI thread.

/// Text of Key in Section of the current language file, falling back to English.ini and then
/// to Default. Texts are UTF-8.
std::string GetLangText(const std::string& Section, const std::string& Key,
                        const std::string& Default);
QString GetLangText(const QString& Section, const QString& Key, const QString& Default = {});
/// Literal names pick the UTF-8 form; without this QString's private const char* constructor
/// would make such a call ambiguous.
inline std::string GetLangText(const char* Section, const char* Key, const char* Default) {
    return GetLangText(std::string(Section), std::string(Key), std::string(Default));
}

/// Makes the language file BaseName + ".ini" current; English.ini when that file is missing.
void SetLanguage(const std::string& BaseName);
/// The language whose "LangCode" names the user's interface language; "English" when none.
std::string DetectLanguage();
/// The installed languages, sorted by file name.
std::vector<TLanguageEntry> ListLanguages();

/// Changes the language while the program runs: hands BaseName to the store hook (which sets
/// the configured language and saves the configuration), makes it current, then calls every
/// language-changed handler in the caller's thread before returning.
void SwitchLanguage(const std::string& BaseName);
/// The store hook of SwitchLanguage; the configuration installs it. None: nothing is stored.
void SetLanguageStore(std::function<void(const std::string& BaseName)> Store);
/// Registers a handler for a completed language switch; the number removes it again.
int AddLanguageChangedHandler(std::function<void()> Handler);
void RemoveLanguageChangedHandler(int Id);

/// Font of the current language file, read from disk on each call.
int GetLangCharset();
std::string GetLangFontName();
int GetLangFontSize();

/// Full path of the current language file (handed to the updater); empty before SetLanguage.
std::filesystem::path CurrentLanguagePath();

/// The "Languages" folder: beside the program when the program's folder holds one (build
/// tree, portable copy), else <prefix>/share/tarnwick/Languages for a program in <prefix>/bin.
std::filesystem::path DefaultLanguageFolder();
/// The folder in use. SetLanguageFolder starts afresh there with no current language; tests
/// point it at their own files, and an empty path returns to the default.
std::filesystem::path LanguageFolder();
void SetLanguageFolder(const std::filesystem::path& Folder);
