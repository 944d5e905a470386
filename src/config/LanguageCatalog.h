// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "config/LanguageFile.h"

#include <QString>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

/// One installed language: its name in its own language and the base name of its file.
struct TLanguageEntry {
    std::string NativeName; ///< [Lang] "NativeLanguage", or the base name
    std::string BaseName;   ///< file name without ".ini", e.g. "German"
};

/// The translation state of the process: the folder of the language files, the current
/// language file and its table, and the English table that every missing text falls back to.
///
/// Threading: GetLangText runs on the GUI thread and on service threads (the news fetch
/// reads "LangCode"), while SetLanguage replaces the current table on the GUI thread. One
/// mutex guards both tables and the current path, held around each lookup and each load, so
/// no lookup sees a table being replaced and English.ini is loaded at most once.
class TLanguageCatalog final {
public:
    explicit TLanguageCatalog(std::filesystem::path Folder);
    TLanguageCatalog(const TLanguageCatalog&) = delete;
    TLanguageCatalog& operator=(const TLanguageCatalog&) = delete;

    /// The text of Key in Section: the current file's, else English.ini's, else Default.
    /// An entry with an empty value counts as missing.
    QString Text(QStringView Section, QStringView Key, const QString& Default);

    /// Makes the file of BaseName current, or English.ini when it has no file, and reads it.
    /// The English table stays as it is.
    void SetLanguage(const std::string& BaseName);
    /// One entry per "*.ini" file of the folder, sorted by file name.
    std::vector<TLanguageEntry> ListLanguages() const;
    /// The first language in list order whose "LangCode" names SystemId; "English" when none.
    std::string DetectLanguage(std::uint16_t SystemId) const;

    /// Full path of the current language file; empty before the first SetLanguage.
    std::filesystem::path CurrentPath() const;
    const std::filesystem::path& Folder() const { return FFolder; }

    /// [Translation] "DefaultCharSet", "DefaultFont" and "DefaultFontSize" of the current
    /// language file, read from disk on each call.
    int Charset() const;
    std::string FontName() const;
    int FontSize() const;

private:
    std::filesystem::path LanguagePath(const std::string& BaseName) const;
    std::filesystem::path EnglishPath() const;
    void LoadCurrentLocked();
    QString CurrentFileValue(QStringView Key) const;

    const std::filesystem::path FFolder;
    mutable std::mutex FLock;
    std::filesystem::path FCurrentPath;
    std::unique_ptr<TLanguageFile> FCurrent;
    std::unique_ptr<TLanguageFile> FEnglish;
};
