// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>
#include <QString>
#include <QStringView>
#include <filesystem>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

/// One language file parsed into memory: INI text in UTF-16 little-endian, sections and keys
/// compared without regard to case. Anything that is not such text (UTF-8, a stray byte at the
/// end, binary data) is still read as UTF-16 and only yields lines that match nothing.
class TLanguageFile final {
public:
    /// Larger files are read only up to this size; real language files hold about 50 KB.
    static constexpr std::size_t MaxFileBytes = 32u * 1024u * 1024u;

    /// Parses raw file bytes; a leading byte-order mark is skipped.
    static TLanguageFile Parse(std::string_view Bytes);
    /// Reads and parses a file; nothing when it cannot be opened.
    static std::optional<TLanguageFile> Load(const std::filesystem::path& Path);

    /// The value of Key in Section, empty when either is missing. The first of several
    /// entries with the same key counts, and a section that occurs twice is read as one.
    QString Value(QStringView Section, QStringView Key) const;
    bool HasKey(QStringView Section, QStringView Key) const;
    int SectionCount() const { return static_cast<int>(FSections.size()); }
    /// Every (section, key) pair, both in folded form, sorted.
    std::vector<std::pair<QString, QString>> Names() const;

private:
    void ParseLine(QStringView Line, QString& Section);

    QHash<QString, QHash<QString, QString>> FSections; // folded names -> folded key -> value
};
