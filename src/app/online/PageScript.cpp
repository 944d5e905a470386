// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/online/PageScript.h"

#include <cstdint>
#include <cstdio>

namespace {

// One code point from UTF-8 at Pos; an invalid sequence gives U+FFFD and skips one byte.
char32_t NextCodePoint(const std::string& Text, std::size_t& Pos) {
    // Bytes are read as unsigned so that the comparisons with 0x80, 0xE0 and so on see values 0 to
    // 255 whatever the sign of char.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(Text[i]); };
    const unsigned char first = byte(Pos);
    int length = 0;
    char32_t point = 0;
    // A byte below 0x80 is a whole code point on its own and needs no further checks.
    if (first < 0x80) {
        ++Pos;
        return first;
    } else if ((first & 0xE0) == 0xC0) {
        // A two-byte lead 110xxxxx keeps its five low bits; for "é" (C3 A9) that is 0x03, and the
        // loop below makes it (0x03 << 6) | 0x29 = 0xE9.
        length = 2;
        point = first & 0x1F;
    } else if ((first & 0xF0) == 0xE0) {
        length = 3;
        point = first & 0x0F;
    } else if ((first & 0xF8) == 0xF0) {
        length = 4;
        point = first & 0x07;
    } else {
        ++Pos;
        return 0xFFFD;
    }
    // A sequence cut off by the end of the text gives U+FFFD; only the lead byte is skipped, so
    // the caller's loop still moves forward.
    if (Pos + static_cast<std::size_t>(length) > Text.size()) {
        ++Pos;
        return 0xFFFD;
    }
    for (int i = 1; i < length; ++i) {
        const unsigned char next = byte(Pos + static_cast<std::size_t>(i));
        // Each following byte must be a continuation 10xxxxxx. On a mismatch only the lead byte is
        // consumed, so the offending byte is decoded again as a fresh start.
        if ((next & 0xC0) != 0x80) {
            ++Pos;
            return 0xFFFD;
        }
        point = (point << 6) | (next & 0x3F);
    }
    // Indexed by length. This rejects overlong forms (C0 80 decodes to 0, below 0x80), values
    // beyond U+10FFFF and the surrogate range D800–DFFF.
    static constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (point < smallest[length] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) {
        ++Pos;
        return 0xFFFD;
    }
    Pos += static_cast<std::size_t>(length);
    return point;
}

void AppendEscape(std::string& Out, char32_t Unit) {
    char buffer[16];
    // Four hex digits are enough because every caller passes a point below 0x10000: controls,
    // 0x7F, "<" and U+2028/U+2029.
    std::snprintf(buffer, sizeof buffer, "\\u%04X", static_cast<unsigned>(Unit));
    Out += buffer;
}

// The point comes from NextCodePoint, already checked, so the output is valid UTF-8; U+FFFD
// becomes EF BF BD.
void AppendUtf8(std::string& Out, char32_t Point) {
    if (Point < 0x80) {
        Out += static_cast<char>(Point);
    } else if (Point < 0x800) {
        Out += static_cast<char>(0xC0 | (Point >> 6));
        Out += static_cast<char>(0x80 | (Point & 0x3F));
    } else if (Point < 0x10000) {
        Out += static_cast<char>(0xE0 | (Point >> 12));
        Out += static_cast<char>(0x80 | ((Point >> 6) & 0x3F));
        Out += static_cast<char>(0x80 | (Point & 0x3F));
    } else {
        Out += static_cast<char>(0xF0 | (Point >> 18));
        Out += static_cast<char>(0x80 | ((Point >> 12) & 0x3F));
        Out += static_cast<char>(0x80 | ((Point >> 6) & 0x3F));
        Out += static_cast<char>(0x80 | (Point & 0x3F));
    }
}

} // namespace

std::string JsStringLiteral(const std::string& Text) {
    std::string out = "\"";
    std::size_t pos = 0;
    while (pos < Text.size()) {
        // NextCodePoint always advances pos by at least one byte, so the loop ends on any input.
        const char32_t point = NextCodePoint(Text, pos);
        switch (point) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        // "<" keeps "</script>" and "<!--" harmless should the text ever land in markup.
        case '<':
            AppendEscape(out, point);
            break;
        case 0x2028:
        case 0x2029:
            AppendEscape(out, point);
            break;
        default:
            if (point < 0x20 || point == 0x7F)
                AppendEscape(out, point);
            else
                AppendUtf8(out, point);
        }
    }
    out += '"';
    return out;
}

std::string FormValueEncode(const std::string& Text) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(Text.size());
    // The work is byte by byte, so a multibyte character is encoded per byte: "é" becomes %C3%A9
    // and "a b" becomes a%20b.
    for (const char c : Text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
            (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' ||
            byte == '~') {
            out += c;
        } else {
            out += '%';
            // The high nibble comes first, then the low one: byte 0x2F gives "%2F".
            out += hex[byte >> 4];
            out += hex[byte & 0x0F];
        }
    }
    return out;
}

std::string PageCall(const std::string& Function, const std::string& First,
                     const std::string& Second) {
    // PageCall("f", "a", "b") gives f("a", "b"); both arguments go through JsStringLiteral, so
    // neither can close the call early.
    return Function + "(" + JsStringLiteral(First) + ", " + JsStringLiteral(Second) + ");";
}
