// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/LanguageFile.h"

#include "platform/TextCodec.h"

#include <algorithm>
#include <fstream>

namespace {

// Unicode case folding, so section and key lookups ignore case beyond plain ASCII.
QString FoldName(QStringView Name) {
    return Name.toString().toCaseFolded();
}

QString DecodeUtf16Le(std::string_view Bytes) {
    // The byte-order mark is dropped so that the first line still starts with its "[" and is read
    // as a header.
    if (Bytes.starts_with("\xFF\xFE"))
        Bytes.remove_prefix(2);
    return platform::Utf16ToQString(Bytes);
}

bool IsLineBreak(QChar C) {
    // NUL ends a line too, so that binary data never puts a NUL into a text.
    return C == u'\n' || C == u'\r' || C == QChar(u'\0');
}

} // namespace

TLanguageFile TLanguageFile::Parse(std::string_view Bytes) {
    TLanguageFile file;
    const QString text = DecodeUtf16Le(Bytes);
    const QStringView all(text);
    QString section;
    qsizetype start = 0;
    // Runs one past the end so a last line without a break is still parsed; "\r\n" leaves an empty
    // span that the i > start check skips.
    for (qsizetype i = 0; i <= all.size(); ++i) {
        if (i == all.size() || IsLineBreak(all[i])) {
            if (i > start) {
                // Section is carried from line to line, so each key goes into the last header
                // above it.
                file.ParseLine(all.mid(start, i - start), section);
            }
            start = i + 1;
        }
    }
    return file;
}

std::optional<TLanguageFile> TLanguageFile::Load(const std::filesystem::path& Path) {
    // A FIFO or device under a language file's name would block the reader.
    std::error_code error;
    if (!std::filesystem::is_regular_file(Path, error)) {
        return std::nullopt;
    }
    std::ifstream in(Path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    in.seekg(0, std::ios::end);
    // tellg gives -1 when the size cannot be found; clamping to 0 then reads nothing and parses an
    // empty file.
    const auto size = static_cast<std::size_t>(std::max<std::streamoff>(in.tellg(), 0));
    in.seekg(0, std::ios::beg);
    std::string bytes(std::min(size, MaxFileBytes), '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // gcount trims the buffer to the bytes actually read, in case fewer arrive than the size taken
    // above.
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return Parse(bytes);
}

void TLanguageFile::ParseLine(QStringView Line, QString& Section) {
    const QStringView line = Line.trimmed();
    if (line.isEmpty() || line.front() == u';') {
        return;
    }
    if (line.front() == u'[') {
        const qsizetype close = line.indexOf(u']');
        // A header without "]" takes the rest of the line as its name, e.g. "[Lang" names section
        // "lang".
        const QStringView name = close < 0 ? line.mid(1) : line.mid(1, close - 1);
        Section = FoldName(name.trimmed());
        return;
    }
    const qsizetype eq = line.indexOf(u'=');
    // A line with no "=", one starting with "=", or a key before any section header is dropped.
    if (eq <= 0 || Section.isEmpty()) {
        return;
    }
    const QString key = FoldName(line.left(eq).trimmed());
    if (key.isEmpty()) {
        return;
    }
    QHash<QString, QString>& keys = FSections[Section];
    // Keeps the first entry, so a later duplicate of the key, even in a repeated section, does not
    // replace it.
    if (!keys.contains(key)) {
        keys.insert(key, line.mid(eq + 1).trimmed().toString());
    }
}

QString TLanguageFile::Value(QStringView Section, QStringView Key) const {
    const auto section = FSections.constFind(FoldName(Section));
    if (section == FSections.cend()) {
        return {};
    }
    // A missing key gives QHash's default value, an empty QString.
    return section->value(FoldName(Key));
}

bool TLanguageFile::HasKey(QStringView Section, QStringView Key) const {
    const auto section = FSections.constFind(FoldName(Section));
    return section != FSections.cend() && section->contains(FoldName(Key));
}

std::vector<std::pair<QString, QString>> TLanguageFile::Names() const {
    std::vector<std::pair<QString, QString>> names;
    for (auto section = FSections.cbegin(); section != FSections.cend(); ++section) {
        for (auto key = section->cbegin(); key != section->cend(); ++key) {
            names.emplace_back(section.key(), key.key());
        }
    }
    // QHash has no fixed order, so the pairs are sorted by section, then key.
    std::sort(names.begin(), names.end());
    return names;
}
