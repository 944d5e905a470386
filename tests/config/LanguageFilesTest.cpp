// SPDX-License-Identifier: GPL-3.0-or-later
// Checks of the language files that ship with the program, in languages/ of the source tree.
#include "config/LanguageFile.h"
#include "config/LanguageFont.h"

#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// The root of the source tree comes from a macro; the shipped language files are in its languages
// folder.
const fs::path SourceRoot = TARNWICK_SOURCE_DIR;
const fs::path Languages = SourceRoot / "languages";

// Reads the whole file in binary mode, so the byte-order mark and CR LF reach the parser
// unchanged.
std::string ReadBytes(const fs::path& Path) {
    std::ifstream in(Path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

TLanguageFile English() {
    return TLanguageFile::Parse(ReadBytes(Languages / "English.ini"));
}

// Collects printf-style arguments such as %s, %d, %1:s or %-5.2f, after removing each %% so that a
// literal percent sign is not taken for an argument. The list keeps order and repeats, so two
// texts compare equal only with the same arguments in the same order.
QStringList FormatArguments(const QString& Text) {
    static const QRegularExpression argument(
        QStringLiteral("%(?:\\d+:)?-?\\d*(?:\\.\\d+)?[a-zA-Z]"));
    QStringList found;
    for (const auto& match : argument.globalMatch(QString(Text).remove(QStringLiteral("%%")))) {
        found << match.captured();
    }
    return found;
}

// Only names ending exactly in .ini are taken; the paths are sorted because directory order is
// unspecified, which keeps failure output in a stable order.
std::vector<fs::path> LanguageFiles() {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(Languages)) {
        if (entry.path().extension() == ".ini") {
            files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

// Each file must start with FF FE and have an even length. The loop steps over whole two-byte
// units, and each LF unit 0A 00 must follow a CR unit 0D 00; i >= 4 also fails an LF that stands
// first after the mark.
TEST(LanguageFiles, AreUtf16LittleEndianWithByteOrderMarkAndCrLf) {
    for (const fs::path& file : LanguageFiles()) {
        const std::string bytes = ReadBytes(file);
        ASSERT_GE(bytes.size(), 2u) << file;
        EXPECT_EQ(bytes.substr(0, 2), std::string("\xFF\xFE")) << file;
        EXPECT_EQ(bytes.size() % 2, 0u) << file;
        for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
            if (bytes[i] == '\n' && bytes[i + 1] == 0) {
                ASSERT_TRUE(i >= 4 && bytes[i - 2] == '\r' && bytes[i - 1] == 0)
                    << file << ": line end without CR at byte " << i;
            }
        }
    }
}

// English must list more than 100 names, so a damaged English.ini cannot make the per-key checks
// pass with nothing to check. Each file, English included, then needs NativeLanguage, LangCode,
// and a non-empty text for every English key, with the same format arguments as in English.
TEST(LanguageFiles, EveryFileHasEveryEnglishKeyWithTheSameFormatArguments) {
    const TLanguageFile english = English();
    ASSERT_GT(english.Names().size(), 100u);
    for (const fs::path& path : LanguageFiles()) {
        const TLanguageFile file = TLanguageFile::Parse(ReadBytes(path));
        EXPECT_FALSE(file.Value(u"Lang", u"NativeLanguage").isEmpty()) << path;
        EXPECT_FALSE(file.Value(u"Translation", u"LangCode").isEmpty()) << path;
        for (const auto& [section, key] : english.Names()) {
            const QString text = file.Value(section, key);
            EXPECT_FALSE(text.isEmpty())
                << path.filename() << ": [" << section.toStdString() << "] " << key.toStdString();
            // Arguments are compared only for texts that are present, so a missing key reports one
            // failure rather than two.
            if (!text.isEmpty()) {
                EXPECT_EQ(FormatArguments(text), FormatArguments(english.Value(section, key)))
                    << path.filename() << ": [" << section.toStdString() << "] "
                    << key.toStdString();
            }
        }
    }
}

// Each system language selects one file at the first start, and the font entries are ones the
// program can read.
TEST(LanguageFiles, LanguageCodesAreUniqueAndFontEntriesReadable) {
    // Each code between bars must be exactly four hex digits. Codes are upper-cased before being
    // claimed, so 040a and 040A count as one code, and a second claim names both the new file and
    // the file that claimed it first.
    static const QRegularExpression code(QStringLiteral("^[0-9A-Fa-f]{4}$"));
    std::map<QString, fs::path> claimed;
    for (const fs::path& path : LanguageFiles()) {
        const TLanguageFile file = TLanguageFile::Parse(ReadBytes(path));
        for (const QString& id : file.Value(u"Translation", u"LangCode").split(u'|')) {
            EXPECT_TRUE(code.match(id).hasMatch()) << path.filename() << ": " << id.toStdString();
            const auto [it, added] = claimed.emplace(id.toUpper(), path.filename());
            EXPECT_TRUE(added) << id.toStdString() << " in " << path.filename() << " and "
                               << it->second;
        }
        // A charset entry may be absent, but if present it must not map to the default value,
        // which is also what unknown names map to.
        const QString charset = file.Value(u"Translation", u"DefaultCharSet");
        EXPECT_TRUE(charset.isEmpty() ||
                    CharsetFromName(charset.toStdString()) != LangCharset::Default)
            << path.filename() << ": " << charset.toStdString();
        // DefaultFontSize must parse as an integer from 6 to 20.
        bool number = false;
        const int size = file.Value(u"Translation", u"DefaultFontSize").toInt(&number);
        EXPECT_TRUE(number && size >= 6 && size <= 20) << path.filename();
    }
    // English.ini must own code 0409; if no file claimed it, operator[] inserts an empty path and
    // the comparison fails.
    EXPECT_EQ(claimed[QStringLiteral("0409")], "English.ini");
}

// The filters page finds the unit of a stored "100KB" by searching the unit names in it, so
// no unit name may occur inside another or inside a number.
TEST(LanguageFiles, SizeUnitNamesDoNotContainEachOther) {
    // The units are the Message texts for Byte, KB, MB and GB. For every pair where i differs from
    // j, unit j must not contain unit i, and no unit may hold a digit or a minus sign; an empty
    // unit also fails, because every text contains the empty text.
    for (const fs::path& path : LanguageFiles()) {
        const TLanguageFile file = TLanguageFile::Parse(ReadBytes(path));
        QStringList units;
        for (const char16_t* key : {u"Byte", u"KB", u"MB", u"GB"}) {
            units << file.Value(u"Message", key);
        }
        for (int i = 0; i < units.size(); ++i) {
            for (int j = 0; j < units.size(); ++j) {
                EXPECT_TRUE(i == j || !units[j].contains(units[i], Qt::CaseSensitive))
                    << path.filename() << ": " << units[i].toStdString() << " in "
                    << units[j].toStdString();
            }
            EXPECT_FALSE(units[i].contains(QRegularExpression(QStringLiteral("[0-9-]"))))
                << path.filename();
        }
    }
}

// Keys the program looks up with a literal key name must be in English.ini (in the literal
// section, or in any section when the section is a named constant), so a misspelt key shows
// up here rather than as an empty label.
TEST(LanguageFiles, EnglishHasEveryLiteralKeyTheSourcesLookUp) {
    // Collects every English key as Names reports it; a source key whose section is not a literal
    // is case-folded before being looked up in this set.
    const TLanguageFile english = English();
    QSet<QString> anySection;
    for (const auto& [section, key] : english.Names()) {
        anySection.insert(key);
    }
    // Matches GetLangText calls whose second argument is a string literal, either bare or wrapped
    // in u, QStringLiteral or QLatin1String. A literal first argument is captured as the section,
    // while an identifier leaves group 1 empty. For example, GetLangText(u"Message", u"Hello",
    // ...) gives section Message and key Hello.
    static const QRegularExpression call(QStringLiteral(
        R"re(GetLangText\s*\(\s*(?:(?:QStringLiteral\s*\(\s*|u)?"([^"]+)"\s*\)?|\w+)\s*,)re"
        R"re(\s*(?:QStringLiteral\s*\(\s*|QLatin1String\s*\(\s*|u)?"([^"]+)")re"));
    int calls = 0;
    // Scans every .cpp and .h file under src, decoding each one as UTF-8.
    for (const auto& entry : fs::recursive_directory_iterator(SourceRoot / "src")) {
        const auto extension = entry.path().extension();
        if (extension != ".cpp" && extension != ".h") {
            continue;
        }
        const QString source = QString::fromStdString(ReadBytes(entry.path()));
        for (const auto& match : call.globalMatch(source)) {
            ++calls;
            const QString section = match.captured(1);
            const QString key = match.captured(2);
            // An empty section means the call named its section with an identifier, so the key
            // only has to exist in some English section.
            EXPECT_TRUE(section.isEmpty() ? anySection.contains(key.toCaseFolded())
                                          : english.HasKey(section, key))
                << entry.path() << ": [" << section.toStdString() << "] " << key.toStdString();
        }
    }
    // Records the number of checked calls as a property in the test output; the test also passes
    // when no call matched.
    RecordProperty("literal_lookups", calls);
}

} // namespace
