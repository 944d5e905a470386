// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/VisibleText.h"

#include <cstdio>

namespace {

// Decodes the UTF-8 sequence at the start of Bytes; its length, or 0 when it is not valid
// (overlong forms, surrogates and code points beyond U+10FFFF are not).
std::size_t DecodeUtf8(std::string_view Bytes, char32_t& Code) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(Bytes[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) {
        Code = lead;
        return 1;
    }
    std::size_t length = 0;
    // low and high bound only the second byte; they narrow for leads E0, ED, F0 and F4, which is
    // how overlong forms, surrogates and code points above U+10FFFF are refused.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    // C0 and C1 could only start overlong two-byte forms, and 80 to BF are continuation bytes;
    // these, like F5 to FF, reach the final branch and give 0.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    // A truncated sequence fails here, before any byte past the end is read.
    if (Bytes.size() < length || byte(1) < low || byte(1) > high)
        return 0;
    // The lead keeps its low 7 - length bits, five for a two-byte form: C3 A9 gives (0x03 << 6) |
    // 0x29 = U+00E9.
    Code = lead & (0xFF >> (length + 1));
    for (std::size_t i = 1; i < length; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xBF)
            return 0;
        Code = (Code << 6) | (byte(i) & 0x3F);
    }
    return length;
}

std::string ByteEscape(unsigned char Byte) {
    char text[8];
    std::snprintf(text, sizeof text, "\\x%02X", Byte);
    return text;
}

std::string CodeEscape(char32_t Code) {
    char text[16];
    // At least four hex digits, more above U+FFFF: U+1F600 gives <U+1F600>.
    std::snprintf(text, sizeof text, "<U+%04X>", static_cast<unsigned>(Code));
    return text;
}

// Unlike IsHiddenCharacter, this leaves bidirectional and invisible format characters alone; a log
// escapes only what breaks or hides a line.
bool IsLogControl(char32_t Code) {
    return Code < 0x20 || (Code >= 0x7F && Code <= 0x9F) || Code == 0x2028 || Code == 0x2029;
}

} // namespace

bool IsHiddenCharacter(char32_t Code) {
    if (Code < 0x20 || (Code >= 0x7F && Code <= 0x9F))
        return true;
    switch (Code) {
    case 0x00AD: // soft hyphen
    case 0x061C: // Arabic letter mark
    case 0x180E: // Mongolian vowel separator
    case 0x200B: // zero width space
    case 0x200E: // left-to-right mark
    case 0x200F: // right-to-left mark
    case 0xFEFF: // zero width no-break space
        return true;
    default:
        break;
    }
    return (Code >= 0x2028 && Code <= 0x202E) || // separators, embeddings, overrides
           (Code >= 0x2060 && Code <= 0x206F) || // word joiner, invisible operators, isolates
           (Code >= 0xFFF9 && Code <= 0xFFFB);   // interlinear annotation
}

std::string VisibleText(std::string_view Bytes) {
    std::string shown;
    shown.reserve(Bytes.size());
    // Each step consumes one valid character or one bad byte, so decoding resumes at the very next
    // byte: E2 28 gives \xE2 followed by "(".
    while (!Bytes.empty()) {
        char32_t code = 0;
        const std::size_t length = DecodeUtf8(Bytes, code);
        if (length == 0) {
            shown += ByteEscape(static_cast<unsigned char>(Bytes[0]));
            Bytes.remove_prefix(1);
            continue;
        }
        if (IsHiddenCharacter(code))
            shown += CodeEscape(code);
        else
            shown.append(Bytes.data(), length);
        Bytes.remove_prefix(length);
    }
    return shown;
}

QString VisibleText(const QString& Text) {
    QString shown;
    shown.reserve(Text.size());
    for (qsizetype i = 0; i < Text.size(); ++i) {
        const QChar c = Text[i];
        char32_t code = c.unicode();
        qsizetype units = 1;
        // A high surrogate followed by a low one is joined into one code point, so a character
        // outside the BMP is tested and kept whole.
        if (c.isHighSurrogate() && i + 1 < Text.size() && Text[i + 1].isLowSurrogate()) {
            code = QChar::surrogateToUcs4(c, Text[i + 1]);
            units = 2;
        }
        // A lone surrogate cannot be shown either.
        if (IsHiddenCharacter(code) || (units == 1 && c.isSurrogate()))
            shown += QString::fromLatin1(CodeEscape(code));
        else
            shown += Text.mid(i, units);
        // Skips the low surrogate already taken as part of a pair.
        i += units - 1;
    }
    return shown;
}

std::string EscapedLogText(std::string_view Bytes) {
    std::string escaped;
    escaped.reserve(Bytes.size());
    while (!Bytes.empty()) {
        char32_t code = 0;
        std::size_t length = DecodeUtf8(Bytes, code);
        if (length == 0) {
            escaped += ByteEscape(static_cast<unsigned char>(Bytes[0]));
            // The invalid byte is escaped alone, and the next byte starts a new attempt.
            length = 1;
        } else if (code == '\\') {
            escaped += "\\\\";
        } else if (code == '\r') {
            escaped += "\\r";
        } else if (code == '\n') {
            escaped += "\\n";
        } else if (IsLogControl(code)) {
            for (std::size_t i = 0; i < length; ++i)
                escaped += ByteEscape(static_cast<unsigned char>(Bytes[i]));
        } else {
            escaped.append(Bytes.data(), length);
        }
        Bytes.remove_prefix(length);
    }
    return escaped;
}
