// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

enum class TIniEncoding {
    ieAnsi,    ///< 8-bit text (UTF-8 here), no byte-order mark: what a new file gets
    ieUtf8Bom, ///< UTF-8 behind its byte-order mark
    ieUtf16Le  ///< UTF-16 little-endian behind its byte-order mark
};

/// An INI file held in memory line by line, read and written the way Config.ini always was:
/// section and key names without regard to case, blanks around names and values dropped,
/// one pair of quotes around a value dropped, values read up to 2,047 characters, lines
/// starting with ";" ignored. Changes touch only the lines they concern, so comments, unknown
/// sections and unknown keys survive a save byte for byte, and so does the file's encoding
/// (UTF-16LE when it begins with that byte-order mark) and its line ends.
///
/// UpdateFile writes through a temporary file and a rename, and writes nothing when the
/// content has not changed. A file that exists but cannot be read is never overwritten.
/// Damaged input (binary data, a stray byte after UTF-16 text, huge lines) reads as whatever
/// lines it holds. Not thread-safe: one owner at a time.
class TIniFile final {
public:
    static constexpr std::size_t MaxValueChars = 2047;
    static constexpr std::size_t MaxFileBytes = 32u * 1024u * 1024u;

    /// Reads FileName now; a missing file is an empty file that UpdateFile will create.
    explicit TIniFile(std::string FileName);
    /// The content of a file without the file (tests, fuzzing); UpdateFile then fails.
    static TIniFile FromBytes(std::string_view Bytes);

    const std::string& FileName() const { return FFileName; }
    TIniEncoding Encoding() const { return FEncoding; }
    /// False when the file exists but could not be read (no permission, not a regular file,
    /// larger than MaxFileBytes).
    bool Readable() const { return FReadable; }

    /// The value of Ident, or Default when the section or key is missing.
    std::string ReadString(std::string_view Section, std::string_view Ident,
                           const std::string& Default) const;
    /// Decimal, or hexadecimal after "0x" or "$"; Default when missing or unreadable.
    std::int32_t ReadInteger(std::string_view Section, std::string_view Ident,
                             std::int32_t Default) const;
    std::int64_t ReadInt64(std::string_view Section, std::string_view Ident,
                           std::int64_t Default) const;
    /// An integer, non-zero for true; Default when missing or unreadable.
    bool ReadBool(std::string_view Section, std::string_view Ident, bool Default) const;
    bool SectionExists(std::string_view Section) const;
    bool ValueExists(std::string_view Section, std::string_view Ident) const;
    /// The section's key names in file order, each name once.
    std::vector<std::string> ReadSection(std::string_view Section) const;
    /// Every entry line of the section in file order, blanks at both ends removed; a
    /// section that occurs twice is read as one.
    std::vector<std::string> ReadSectionLines(std::string_view Section) const;

    /// Sets Ident, adding the key (and the section) when missing. A value cannot hold a line
    /// break: it is cut at the first one. False when Section or Ident cannot be written as
    /// such (empty, a line break, "=" in a key, "]" in a section name, blanks at the ends).
    bool WriteString(std::string_view Section, std::string_view Ident, std::string_view Value);
    bool WriteInteger(std::string_view Section, std::string_view Ident, std::int32_t Value);
    bool WriteInt64(std::string_view Section, std::string_view Ident, std::int64_t Value);
    bool WriteBool(std::string_view Section, std::string_view Ident, bool Value);
    /// Removes every occurrence of the section with all its lines.
    void EraseSection(std::string_view Section);
    /// Adds Line as an entry after the section's last entry, even when its key is there
    /// already. False when Line would not read back as this entry (blank, a line break,
    /// blanks at the ends, starting with "[" or ";").
    bool AppendSectionLine(std::string_view Section, std::string_view Line);

    /// The file's content as UpdateFile would write it.
    std::string ToBytes() const;
    /// Writes the content when it differs from the file's; true when the file now holds it.
    bool UpdateFile();

    /// Parses an integer of Bits (32 or 64) bits as ReadInteger does.
    static bool ParseInteger(std::string_view Text, int Bits, std::int64_t& Value);
    /// A value as written after "=": quoted when blanks at its ends or a pair of quotes
    /// around it would otherwise be lost, cut at a line break.
    static std::string EncodeValue(std::string_view Value);
    /// A value as read: one pair of surrounding quotes dropped, cut to MaxValueChars.
    static std::string DecodeValue(std::string_view Raw);

private:
    struct TLine {
        std::string Text; ///< the line as in the file, without its line end
        std::string End;  ///< its own line end: "\r\n", "\n"; at the file's end "\r" or none
        bool IsEntry = false;
        std::string Key;   ///< trimmed
        std::string Value; ///< trimmed, still encoded
    };
    struct TSection {
        std::string Header; ///< the header line as in the file
        std::string HeaderEnd;
        std::string Name;
        bool HasHeader = false; ///< false for the lines before the first header
        bool Erased = false;
        std::vector<TLine> Lines;
        std::unordered_map<std::string, std::size_t> Keys; ///< folded key -> first line
    };

    TIniFile() = default;
    void Parse(std::string_view Bytes);
    void AddLine(std::string Text, std::string End);
    std::vector<std::size_t> Occurrences(std::string_view Section) const;
    const TLine* FindEntry(std::string_view Section, std::string_view Ident) const;
    TLine* FindEntry(std::string_view Section, std::string_view Ident);
    TSection& SectionForAdding(std::string_view Section);
    void InsertEntry(TSection& Section, TLine Line);
    static void IndexKeys(TSection& Section);

    std::string FFileName;
    bool FReadable = true;
    bool FExists = false;
    std::string FOriginal; ///< the bytes last read or written
    TIniEncoding FEncoding = TIniEncoding::ieAnsi;
    std::string FLineEnd = "\n"; ///< for new lines: the file's first line end
    std::vector<TSection> FSections;
    std::unordered_map<std::string, std::vector<std::size_t>> FIndex; ///< folded name
};
