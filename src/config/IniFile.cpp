// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/IniFile.h"

#include "platform/AtomicFile.h"
#include "platform/CaseFold.h"
#include "platform/TextCodec.h"

#include <algorithm>
#include <utility>

namespace {

// Byte-order marks: Parse strips the one it finds and records it in FEncoding, and ToBytes puts
// the same one back in front of the text.
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16Bom = "\xFF\xFE";

// Only spaces and tabs count as blanks. Parse splits lines at CR and LF before anything is
// trimmed, so line breaks never reach this.
std::string_view Trim(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

// Used to refuse names and lines that would turn into two lines when written.
bool HasLineBreak(std::string_view text) {
    return text.find_first_of("\r\n") != text.npos;
}

// Cuts after Max characters; continuation bytes of UTF-8 do not count.
std::string CutToChars(std::string_view text, std::size_t max) {
    // With max 2, "aé" followed by "b" keeps "aé": a and the lead byte of é count 1 and 2, é's
    // second byte is skipped, and b makes 3. So a multi-byte character is kept or cut whole.
    std::size_t chars = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && ++chars > max)
            return std::string(text.substr(0, i));
    }
    return std::string(text);
}

// A section name is refused when it could not read back as itself: AddLine trims the header and
// ends the name at the first "]".
bool ValidSectionName(std::string_view name) {
    return !name.empty() && Trim(name) == name && name.find(']') == name.npos &&
           !HasLineBreak(name);
}

// The same rule for keys: AddLine trims the key and ends it at the first "=". A line starting with
// "[" reads as a header, and one starting with ";" reads as a comment.
bool ValidKeyName(std::string_view key) {
    return !key.empty() && Trim(key) == key && key.find('=') == key.npos && !HasLineBreak(key) &&
           key.front() != '[' && key.front() != ';';
}

// Builds value digit by digit. It fails on an empty string, on any character outside the base, or
// on a result above limit. After a failure, value holds a partial result.
bool ParseDigits(std::string_view digits, unsigned base, std::uint64_t limit,
                 std::uint64_t& value) {
    if (digits.empty())
        return false;
    value = 0;
    for (char c : digits) {
        unsigned d;
        if (c >= '0' && c <= '9')
            d = static_cast<unsigned>(c - '0');
        else if (base == 16 && c >= 'a' && c <= 'f')
            d = static_cast<unsigned>(c - 'a' + 10);
        else if (base == 16 && c >= 'A' && c <= 'F')
            d = static_cast<unsigned>(c - 'A' + 10);
        else
            return false;
        // Tests for overflow without overflowing: value * base + d stays within limit exactly when
        // value <= (limit - d) / base. With limit 255 and base 10, value 25 passes with d 5 (250 /
        // 10 = 25) but not with d 6 (249 / 10 = 24), so 256 is refused.
        if (value > (limit - d) / base)
            return false;
        value = value * base + d;
    }
    return true;
}

} // namespace

// Parse runs whatever the read result is, so every object starts with its headerless leading
// section. Only rrFailed clears FReadable, and that makes UpdateFile refuse to write.
TIniFile::TIniFile(std::string FileName) : FFileName(std::move(FileName)) {
    std::string bytes;
    switch (platform::ReadWholeFile(FFileName, MaxFileBytes, bytes)) {
    case platform::TReadResult::rrOk:
        // FExists lets UpdateFile skip writing content equal to the bytes read. A missing file
        // keeps it false, so any content that is not empty gets created.
        FExists = true;
        break;
    case platform::TReadResult::rrMissing:
        break;
    case platform::TReadResult::rrFailed:
        FReadable = false;
        break;
    }
    Parse(bytes);
}

// FExists marks the bytes as the file's own. The empty file name still makes UpdateFile return
// false.
TIniFile TIniFile::FromBytes(std::string_view Bytes) {
    TIniFile ini;
    ini.FExists = true;
    ini.Parse(Bytes);
    return ini;
}

void TIniFile::Parse(std::string_view Bytes) {
    // Kept raw, byte-order mark included, so UpdateFile can compare them with the output of
    // ToBytes.
    FOriginal.assign(Bytes);
    std::string text;
    // UTF-16 text is parsed as UTF-8 from here on, and ToBytes converts it back.
    if (Bytes.substr(0, 2) == kUtf16Bom) {
        FEncoding = TIniEncoding::ieUtf16Le;
        text = platform::Utf16ToUtf8(Bytes.substr(2));
    } else if (Bytes.substr(0, 3) == kUtf8Bom) {
        FEncoding = TIniEncoding::ieUtf8Bom;
        text.assign(Bytes.substr(3));
    } else {
        text.assign(Bytes);
    }
    // The first break sets FLineEnd for lines added later: "\r\n" when that break is CR followed
    // by LF, otherwise the single CR or LF. A file with no break gets "\r\n" for UTF-16 and "\n"
    // otherwise.
    const std::size_t firstBreak = text.find_first_of("\r\n");
    if (firstBreak == std::string::npos)
        FLineEnd = FEncoding == TIniEncoding::ieUtf16Le ? "\r\n" : "\n";
    else if (text.compare(firstBreak, 2, "\r\n") == 0)
        FLineEnd = "\r\n";
    else
        FLineEnd = text.substr(firstBreak, 1);

    // Each line keeps its own line end, so that an unchanged file is written back unchanged
    // even when its line ends are mixed. A lone CR ends a line too, as a value can never
    // hold one.
    FSections.assign(1, TSection{}); // the lines before the first header
    std::size_t start = 0;
    // Each pass cuts one line. stop is the next CR or LF (or the text's end), and end steps past
    // one CR LF pair or one single break. For "a\r\nb" the lines are "a" with "\r\n" and "b" with
    // an empty end. Empty text adds no lines.
    while (start < text.size()) {
        const std::size_t stop = std::min(text.find_first_of("\r\n", start), text.size());
        std::size_t end = stop;
        if (end < text.size())
            end += text.compare(end, 2, "\r\n") == 0 ? 2 : 1;
        AddLine(text.substr(start, stop - start), text.substr(stop, end - stop));
        start = end;
    }
}

void TIniFile::AddLine(std::string Text, std::string End) {
    // Lines are classified by their trimmed text but stored untrimmed in Text, so ToBytes writes
    // them back as read.
    const std::string_view trimmed = Trim(Text);
    // A header without "]" takes everything after "[" as its name. Every header starts a new
    // TSection, even one repeating an earlier name, and FIndex lists all of them in file order
    // under the folded name.
    if (!trimmed.empty() && trimmed.front() == '[') {
        const std::size_t close = trimmed.find(']');
        TSection section;
        section.Name =
            std::string(Trim(trimmed.substr(1, close == trimmed.npos ? trimmed.npos : close - 1)));
        section.HasHeader = true;
        section.Header = std::move(Text);
        section.HeaderEnd = std::move(End);
        FIndex[platform::FoldCase(section.Name)].push_back(FSections.size());
        FSections.push_back(std::move(section));
        return;
    }
    TLine line;
    // Any line that is not blank and does not start with ";" is an entry. Without "=", the whole
    // trimmed line is the key and the value is empty.
    line.IsEntry = !trimmed.empty() && trimmed.front() != ';';
    if (line.IsEntry) {
        const std::size_t eq = trimmed.find('=');
        line.Key = std::string(Trim(trimmed.substr(0, eq)));
        if (eq != trimmed.npos)
            line.Value = std::string(Trim(trimmed.substr(eq + 1)));
    }
    line.Text = std::move(Text);
    line.End = std::move(End);
    TSection& section = FSections.back();
    if (line.IsEntry)
        section.Keys.try_emplace(platform::FoldCase(line.Key), section.Lines.size());
    section.Lines.push_back(std::move(line));
}

std::vector<std::size_t> TIniFile::Occurrences(std::string_view Section) const {
    const auto it = FIndex.find(platform::FoldCase(Section));
    // Returns a copy of the position list, empty for an unknown or erased name.
    return it == FIndex.end() ? std::vector<std::size_t>{} : it->second;
}

const TIniFile::TLine* TIniFile::FindEntry(std::string_view Section, std::string_view Ident) const {
    const std::string key = platform::FoldCase(Ident);
    // Occurrences are searched in file order and the first one holding the key wins. A key in an
    // earlier copy of a section therefore hides the same key in a later copy.
    for (std::size_t index : Occurrences(Section)) {
        const TSection& section = FSections[index];
        if (const auto it = section.Keys.find(key); it != section.Keys.end())
            return &section.Lines[it->second];
    }
    return nullptr;
}

TIniFile::TLine* TIniFile::FindEntry(std::string_view Section, std::string_view Ident) {
    // The const lookup does the work. The cast only gives back the mutability this non-const
    // object already has.
    return const_cast<TLine*>(std::as_const(*this).FindEntry(Section, Ident));
}

std::string TIniFile::ReadString(std::string_view Section, std::string_view Ident,
                                 const std::string& Default) const {
    const TLine* line = FindEntry(Section, Ident);
    // Decoding happens on each read, so the stored Value keeps its quotes as in the file.
    return line ? DecodeValue(line->Value) : Default;
}

std::int32_t TIniFile::ReadInteger(std::string_view Section, std::string_view Ident,
                                   std::int32_t Default) const {
    std::int64_t value = 0;
    const TLine* line = FindEntry(Section, Ident);
    // A value that does not parse within 32 bits gives Default: "abc" and "4294967296" both do.
    return line && ParseInteger(DecodeValue(line->Value), 32, value)
               ? static_cast<std::int32_t>(value)
               : Default;
}

std::int64_t TIniFile::ReadInt64(std::string_view Section, std::string_view Ident,
                                 std::int64_t Default) const {
    std::int64_t value = 0;
    const TLine* line = FindEntry(Section, Ident);
    return line && ParseInteger(DecodeValue(line->Value), 64, value) ? value : Default;
}

bool TIniFile::ReadBool(std::string_view Section, std::string_view Ident, bool Default) const {
    std::int64_t value = 0;
    const TLine* line = FindEntry(Section, Ident);
    // Only integers count: "true" or "yes" give Default, while "0x10" gives true.
    return line && ParseInteger(DecodeValue(line->Value), 32, value) ? value != 0 : Default;
}

bool TIniFile::SectionExists(std::string_view Section) const {
    return !Occurrences(Section).empty();
}

bool TIniFile::ValueExists(std::string_view Section, std::string_view Ident) const {
    return FindEntry(Section, Ident) != nullptr;
}

std::vector<std::string> TIniFile::ReadSection(std::string_view Section) const {
    std::vector<std::string> keys;
    // seen removes duplicates by folded key across every occurrence of the section, keeping the
    // first spelling met.
    std::unordered_map<std::string, bool> seen;
    for (std::size_t index : Occurrences(Section))
        for (const TLine& line : FSections[index].Lines)
            if (line.IsEntry && seen.try_emplace(platform::FoldCase(line.Key), true).second)
                keys.push_back(line.Key);
    return keys;
}

std::vector<std::string> TIniFile::ReadSectionLines(std::string_view Section) const {
    std::vector<std::string> lines;
    // Unlike ReadSection, this keeps duplicate keys and returns whole trimmed lines, key and value
    // together.
    for (std::size_t index : Occurrences(Section))
        for (const TLine& line : FSections[index].Lines)
            if (line.IsEntry)
                lines.emplace_back(Trim(line.Text));
    return lines;
}

TIniFile::TSection& TIniFile::SectionForAdding(std::string_view Section) {
    // An existing section is reused at its first occurrence. Otherwise a new one is appended at
    // the end of the file, with a "[Name]" header in the caller's spelling and the file's line
    // end.
    if (const auto found = Occurrences(Section); !found.empty())
        return FSections[found.front()];
    TSection section;
    section.Name = std::string(Section);
    section.Header = "[" + section.Name + "]";
    section.HeaderEnd = FLineEnd;
    section.HasHeader = true;
    FIndex[platform::FoldCase(Section)].push_back(FSections.size());
    FSections.push_back(std::move(section));
    return FSections.back();
}

// Rebuilds the folded-key map from scratch, keeping the first line of each key. It is needed
// whenever an insert shifts the indices of later lines.
void TIniFile::IndexKeys(TSection& Section) {
    Section.Keys.clear();
    for (std::size_t i = 0; i < Section.Lines.size(); ++i)
        if (Section.Lines[i].IsEntry)
            Section.Keys.try_emplace(platform::FoldCase(Section.Lines[i].Key), i);
}

// New entries go after the section's last entry, before any blank or comment lines that
// close it, as the system's INI services place them.
void TIniFile::InsertEntry(TSection& Section, TLine Line) {
    // Walks back over trailing blank and comment lines. With lines "a=1", "b=2", "", ";x" the new
    // entry goes at index 2; in a section with no entries it goes at index 0.
    std::size_t pos = Section.Lines.size();
    while (pos > 0 && !Section.Lines[pos - 1].IsEntry)
        --pos;
    const std::string key = platform::FoldCase(Line.Key);
    Section.Lines.insert(Section.Lines.begin() + static_cast<std::ptrdiff_t>(pos), std::move(Line));
    // Appending at the very end moves no other line, so one map insert is enough. An insert in the
    // middle shifts the lines after it, so all indices are rebuilt. Either way, a key already in
    // the map keeps pointing at its earlier line.
    if (pos + 1 == Section.Lines.size())
        Section.Keys.try_emplace(key, pos);
    else
        IndexKeys(Section);
}

bool TIniFile::WriteString(std::string_view Section, std::string_view Ident,
                           std::string_view Value) {
    if (!ValidSectionName(Section) || !ValidKeyName(Ident))
        return false;
    const std::string encoded = EncodeValue(Value);
    // An existing entry is changed in place. Its Text is rebuilt only when the stored value
    // differs, so writing an unchanged value keeps the line's original spacing byte for byte.
    if (TLine* line = FindEntry(Section, Ident)) {
        if (line->Value != encoded) {
            line->Value = encoded;
            // A rewritten line loses the blanks around "=" and keeps the key's spelling from the
            // file.
            line->Text = line->Key + "=" + encoded;
        }
        return true;
    }
    // The fields follow declaration order: Text, End, IsEntry, Key, Value.
    TLine line{std::string(Ident) + "=" + encoded, FLineEnd, true, std::string(Ident), encoded};
    InsertEntry(SectionForAdding(Section), std::move(line));
    return true;
}

bool TIniFile::WriteInteger(std::string_view Section, std::string_view Ident, std::int32_t Value) {
    return WriteString(Section, Ident, std::to_string(Value));
}

bool TIniFile::WriteInt64(std::string_view Section, std::string_view Ident, std::int64_t Value) {
    return WriteString(Section, Ident, std::to_string(Value));
}

bool TIniFile::WriteBool(std::string_view Section, std::string_view Ident, bool Value) {
    return WriteString(Section, Ident, Value ? "1" : "0");
}

// Erased sections stay in FSections, so the positions FIndex holds for other names remain valid.
// ToBytes skips them, and a later write under the same name adds a fresh section at the end.
void TIniFile::EraseSection(std::string_view Section) {
    const auto it = FIndex.find(platform::FoldCase(Section));
    if (it == FIndex.end())
        return;
    for (std::size_t index : it->second) {
        FSections[index].Erased = true;
        FSections[index].Lines.clear();
        FSections[index].Keys.clear();
    }
    FIndex.erase(it);
}

bool TIniFile::AppendSectionLine(std::string_view Section, std::string_view Line) {
    // These checks mirror ValidKeyName, except that "=" is allowed because Line carries both key
    // and value.
    if (!ValidSectionName(Section) || Line.empty() || Trim(Line) != Line || HasLineBreak(Line) ||
        Line.front() == '[' || Line.front() == ';')
        return false;
    TLine line;
    line.Text = std::string(Line);
    line.End = FLineEnd;
    line.IsEntry = true;
    // Split the same way AddLine splits the line when it is read back.
    const std::size_t eq = Line.find('=');
    line.Key = std::string(Trim(Line.substr(0, eq)));
    if (eq != Line.npos)
        line.Value = std::string(Trim(Line.substr(eq + 1)));
    InsertEntry(SectionForAdding(Section), std::move(line));
    return true;
}

std::string TIniFile::ToBytes() const {
    std::string text;
    const std::string* pendingEnd = nullptr; // the previous line's end, once a line follows
    // For a file "a=1" without a final break, after adding "b=2": "a=1" has an empty end and is
    // followed by "b=2" with FLineEnd. The empty end is replaced by FLineEnd, and the result is
    // "a=1\nb=2\n".
    auto put = [&](const std::string& line, const std::string& end) {
        if (pendingEnd) // empty for the old last line, when something now follows it
            text += pendingEnd->empty() ? FLineEnd : *pendingEnd;
        text += line;
        pendingEnd = &end;
    };
    for (const TSection& section : FSections) {
        if (section.Erased)
            continue;
        if (section.HasHeader)
            put(section.Header, section.HeaderEnd);
        for (const TLine& line : section.Lines)
            put(line.Text, line.End);
    }
    // The last line keeps its own end, which is empty when the file ended without a break.
    if (pendingEnd)
        text += *pendingEnd;
    switch (FEncoding) {
    case TIniEncoding::ieAnsi:
        return text;
    case TIniEncoding::ieUtf8Bom:
        return std::string(kUtf8Bom) + text;
    case TIniEncoding::ieUtf16Le:
        return std::string(kUtf16Bom) + platform::Utf8ToUtf16(text);
    }
    return text;
}

bool TIniFile::UpdateFile() {
    // A file that exists but could not be read is never replaced, and FromBytes objects have no
    // name to write to.
    if (!FReadable || FFileName.empty())
        return false;
    const std::string bytes = ToBytes();
    // Nothing is written when the bytes equal those last read or written. A missing file is left
    // missing only while the content is empty; otherwise it is created.
    if (bytes == FOriginal && (FExists || bytes.empty()))
        return true;
    if (!platform::WriteFileAtomically(FFileName, bytes))
        return false;
    // Remembering the written bytes lets the next UpdateFile without changes skip the write.
    FOriginal = bytes;
    FExists = true;
    return true;
}

bool TIniFile::ParseInteger(std::string_view Text, int Bits, std::int64_t& Value) {
    // Blanks are trimmed and one sign is allowed. Value is set only on success.
    std::string_view s = Trim(Text);
    const bool negative = !s.empty() && s.front() == '-';
    if (!s.empty() && (s.front() == '-' || s.front() == '+'))
        s.remove_prefix(1);
    // For 32 bits, unsignedMax is 0xFFFFFFFF and signedMax is 0x7FFFFFFF. 64 bits use all ones,
    // because shifting by 64 is undefined.
    const std::uint64_t unsignedMax = Bits >= 64 ? ~0ull : (1ull << Bits) - 1;
    const std::uint64_t signedMax = unsignedMax >> 1;
    std::uint64_t magnitude = 0;
    if (s.substr(0, 2) == "0x" || s.substr(0, 2) == "0X" || s.substr(0, 1) == "$") {
        // Hexadecimal spells the bits: $FFFFFFFF is -1 for a 32-bit number.
        if (!ParseDigits(s.substr(s.front() == '$' ? 1 : 2), 16, unsignedMax, magnitude))
            return false;
        // A sign negates the bit pattern within Bits bits, and a pattern above signedMax then
        // reads as two's complement: "-$1" gives -1, and "$80000000" gives -2147483648.
        std::uint64_t bits = negative ? (0 - magnitude) & unsignedMax : magnitude;
        if (Bits < 64 && bits > signedMax)
            Value = static_cast<std::int64_t>(bits) - static_cast<std::int64_t>(unsignedMax) - 1;
        else
            Value = static_cast<std::int64_t>(bits);
        return true;
    }
    // A negative decimal may reach one past signedMax, so "-2147483648" parses for 32 bits while
    // "2147483648" does not.
    if (!ParseDigits(s, 10, negative ? signedMax + 1 : signedMax, magnitude))
        return false;
    Value =
        negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
    return true;
}

std::string TIniFile::EncodeValue(std::string_view Value) {
    Value = Value.substr(0, Value.find_first_of("\r\n"));
    // Quotes are added when reading would otherwise change the value: trimming would drop blank
    // ends, and a value already inside a matching pair would lose that pair. " a" becomes "\"
    // a\"", and 'x' in single quotes becomes "\"'x'\"", which DecodeValue turns back into 'x'.
    const bool blankEnds = Trim(Value) != Value;
    const bool quoted = Value.size() >= 2 && Value.front() == Value.back() &&
                        (Value.front() == '"' || Value.front() == '\'');
    return blankEnds || quoted ? "\"" + std::string(Value) + "\"" : std::string(Value);
}

std::string TIniFile::DecodeValue(std::string_view Raw) {
    // Only a matching pair at both ends is removed, and only once. The cut to MaxValueChars then
    // counts characters, not bytes.
    if (Raw.size() >= 2 && Raw.front() == Raw.back() && (Raw.front() == '"' || Raw.front() == '\''))
        Raw = Raw.substr(1, Raw.size() - 2);
    return CutToChars(Raw, MaxValueChars);
}
