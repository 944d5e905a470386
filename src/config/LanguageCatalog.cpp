// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/LanguageCatalog.h"

#include "config/LanguageFont.h"
#include "config/LanguageIds.h"

#include <algorithm>
#include <charconv>

namespace fs = std::filesystem;

namespace {

// Base name of the fallback file, and what DetectLanguage returns when no file matches.
const std::string EnglishBase = "English";
const QString DefaultFontName = QStringLiteral("Tahoma");
constexpr int DefaultFontSize = 8;

// The error_code form keeps a missing or unreadable path from throwing.
bool IsRegularFile(const fs::path& Path) {
    std::error_code error;
    return !Path.empty() && fs::is_regular_file(Path, error);
}

// Compared without case, so "German.INI" is found too.
bool HasIniExtension(const fs::path& Path) {
    return QString::fromStdString(Path.extension().string())
               .compare(u".ini", Qt::CaseInsensitive) == 0;
}

/// A base name that names a file inside the folder: no folder part, no "." or "..", since
/// the name comes from Config.ini and is later handed to the updater.
bool IsPlainBaseName(const std::string& BaseName) {
    // The search set is two characters, slash and NUL, since a NUL inside a std::string would cut
    // the path short when handed to the system.
    return !BaseName.empty() && BaseName != "." && BaseName != ".." &&
           BaseName.find_first_of(std::string_view("/\0", 2)) == std::string::npos;
}

std::vector<fs::path> IniFiles(const fs::path& Folder) {
    std::vector<fs::path> files;
    std::error_code error;
    // A folder that cannot be opened, or fails while being read, ends the listing with the files
    // found so far instead of throwing.
    for (fs::directory_iterator it(Folder, error), end; !error && it != end; it.increment(error)) {
        if (HasIniExtension(it->path()) && IsRegularFile(it->path())) {
            files.push_back(it->path());
        }
    }
    // Linux lists a folder in no fixed order; sorting by name, letters without case first,
    // gives the order Windows file systems list in, so the first match is always the same.
    std::sort(files.begin(), files.end(), [](const fs::path& A, const fs::path& B) {
        const QString a = QString::fromStdString(A.filename().string());
        const QString b = QString::fromStdString(B.filename().string());
        const int folded = a.compare(b, Qt::CaseInsensitive);
        // Names equal without case fall back to the plain comparison, e.g. "English.ini" before
        // "english.ini", so the order is fixed even for such pairs.
        return folded != 0 ? folded < 0 : a < b;
    });
    return files;
}

/// "LangCode" lists identifiers as "0804|1004"; blanks around a code are forgiven.
bool LangCodesContain(const QString& Codes, const QString& Wanted) {
    // Example: "0419| 0819 " splits into "0419" and " 0819 ", and trimming lets "0819" match.
    const QStringList codes = Codes.split(u'|');
    return std::any_of(codes.begin(), codes.end(), [&](const QString& code) {
        return code.trimmed().compare(Wanted, Qt::CaseInsensitive) == 0;
    });
}

} // namespace

TLanguageCatalog::TLanguageCatalog(fs::path Folder) : FFolder(std::move(Folder)) {}

fs::path TLanguageCatalog::LanguagePath(const std::string& BaseName) const {
    // A name that fails this check finds no file, so SetLanguage falls back to English.ini.
    if (!IsPlainBaseName(BaseName)) {
        return {};
    }
    const fs::path exact = FFolder / (BaseName + ".ini");
    if (IsRegularFile(exact)) {
        return exact;
    }
    // Windows finds "english" as English.ini; a name carried over from there still works.
    const QString wanted = QString::fromStdString(BaseName);
    // IniFiles is sorted, so when two files differ only in case the same one is chosen each time.
    for (const fs::path& file : IniFiles(FFolder)) {
        if (QString::fromStdString(file.stem().string()).compare(wanted, Qt::CaseInsensitive) ==
            0) {
            return file;
        }
    }
    return {};
}

fs::path TLanguageCatalog::EnglishPath() const {
    const fs::path path = LanguagePath(EnglishBase);
    // When no English file exists the expected path is still returned; loading it then fails and
    // lookups end at Default.
    return path.empty() ? FFolder / "English.ini" : path;
}

void TLanguageCatalog::LoadCurrentLocked() {
    // On a failed load FCurrent stays empty while the path is kept, so Text tries the load again
    // on its next call.
    if (auto file = TLanguageFile::Load(FCurrentPath)) {
        FCurrent = std::make_unique<TLanguageFile>(std::move(*file));
    }
}

QString TLanguageCatalog::Text(QStringView Section, QStringView Key, const QString& Default) {
    std::lock_guard lock(FLock);
    if (!FCurrent && !FCurrentPath.empty()) {
        LoadCurrentLocked();
    }
    QString text = FCurrent ? FCurrent->Value(Section, Key) : QString();
    // An empty value counts as missing, so a translator's "Key=" falls back to English rather than
    // showing nothing.
    if (text.isEmpty()) {
        // English.ini is read on first need and kept across SetLanguage calls; until a load
        // succeeds it is retried on each miss.
        if (!FEnglish) {
            if (auto file = TLanguageFile::Load(EnglishPath())) {
                FEnglish = std::make_unique<TLanguageFile>(std::move(*file));
            }
        }
        if (FEnglish) {
            text = FEnglish->Value(Section, Key);
        }
    }
    return text.isEmpty() ? Default : text;
}

void TLanguageCatalog::SetLanguage(const std::string& BaseName) {
    // The path is resolved before the lock is taken, so the folder scan does not hold up lookups
    // on other threads.
    fs::path path = LanguagePath(BaseName);
    if (path.empty()) {
        path = EnglishPath();
    }
    std::lock_guard lock(FLock);
    FCurrentPath = std::move(path);
    // Reset before loading, so a file that fails to load leaves no table of the old language in
    // use.
    FCurrent.reset();
    LoadCurrentLocked();
}

std::vector<TLanguageEntry> TLanguageCatalog::ListLanguages() const {
    std::vector<TLanguageEntry> languages;
    for (const fs::path& file : IniFiles(FFolder)) {
        TLanguageEntry entry;
        entry.BaseName = file.stem().string();
        // Each file is parsed in full just to read [Lang] "NativeLanguage"; an unreadable file or
        // an empty name shows the base name instead.
        if (auto parsed = TLanguageFile::Load(file)) {
            entry.NativeName = parsed->Value(u"Lang", u"NativeLanguage").toStdString();
        }
        if (entry.NativeName.empty()) {
            entry.NativeName = entry.BaseName;
        }
        languages.push_back(std::move(entry));
    }
    return languages;
}

std::string TLanguageCatalog::DetectLanguage(std::uint16_t SystemId) const {
    // Four upper-case hex digits, e.g. 0x0419 gives "0419", the form each "LangCode" entry is
    // compared with.
    const QString wanted = QString::fromStdString(LanguageIdText(SystemId));
    for (const TLanguageEntry& language : ListLanguages()) {
        // The base name is resolved again through LanguagePath, so a name that fails
        // IsPlainBaseName is skipped.
        const fs::path path = LanguagePath(language.BaseName);
        if (path.empty()) {
            continue;
        }
        const auto file = TLanguageFile::Load(path);
        if (!file) {
            break;
        }
        // The list is sorted by file name, so when two files claim the same code the first by name
        // wins.
        if (LangCodesContain(file->Value(u"Translation", u"LangCode"), wanted)) {
            return language.BaseName;
        }
    }
    return EnglishBase;
}

fs::path TLanguageCatalog::CurrentPath() const {
    std::lock_guard lock(FLock);
    return FCurrentPath;
}

QString TLanguageCatalog::CurrentFileValue(QStringView Key) const {
    // Reads from disk on each call; FLock is held only while CurrentPath copies the path.
    const auto file = TLanguageFile::Load(CurrentPath());
    return file ? file->Value(u"Translation", Key) : QString();
}

int TLanguageCatalog::Charset() const {
    const auto file = TLanguageFile::Load(CurrentPath());
    if (!file) {
        // With no readable current file the answer is LangCharset::Default, while a file without
        // "DefaultCharSet" gives Ansi.
        return LangCharset::Default;
    }
    const QString name = file->Value(u"Translation", u"DefaultCharSet");
    return name.isEmpty() ? LangCharset::Ansi : CharsetFromName(name.toStdString());
}

std::string TLanguageCatalog::FontName() const {
    const QString name = CurrentFileValue(u"DefaultFont");
    return (name.isEmpty() ? DefaultFontName : name).toStdString();
}

int TLanguageCatalog::FontSize() const {
    const std::string text = CurrentFileValue(u"DefaultFontSize").toStdString();
    int size = 0;
    // Example: "10" gives 10; "10pt" stops before the letters and fails the end check, while "+10"
    // or an empty value set an error, so each of those gives DefaultFontSize.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), size);
    // A size of zero or below, or an absurd one, would make every window unreadable.
    if (error != std::errc() || end != text.data() + text.size() || size < 1 || size > 200) {
        return DefaultFontSize;
    }
    return size;
}
