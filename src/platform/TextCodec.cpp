// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/TextCodec.h"

namespace platform {

// Reads the bytes two at a time into a QString of preallocated size; units = size / 2 drops an odd
// trailing byte. Example: 0x41 0x00 read little-endian gives (0x00 << 8) | 0x41 = U+0041.
QString Utf16ToQString(std::string_view bytes, TByteOrder order) {
    const bool big = order == TByteOrder::boBigEndian;
    const std::size_t units = bytes.size() / 2;
    QString text(static_cast<qsizetype>(units), Qt::Uninitialized);
    QChar* out = text.data();
    for (std::size_t i = 0; i < units; ++i) {
        const auto first = static_cast<unsigned char>(bytes[2 * i]);
        const auto second = static_cast<unsigned char>(bytes[2 * i + 1]);
        out[i] = QChar(static_cast<char16_t>(big ? (first << 8) | second : (second << 8) | first));
    }
    return text;
}

std::string Utf16ToUtf8(std::string_view bytes, TByteOrder order) {
    return Utf16ToQString(bytes, order).toStdString();
}

std::string Utf8ToUtf16(std::string_view text, TByteOrder order) {
    const bool big = order == TByteOrder::boBigEndian;
    std::string bytes;
    const QString s = Utf8ToQString(text);
    // The text goes through Utf8ToQString, which keeps a leading U+FEFF and turns invalid bytes
    // into U+FFFD; every QChar, surrogate halves included, then yields two bytes, the high one
    // first for big-endian.
    bytes.reserve(static_cast<std::size_t>(s.size()) * 2);
    for (const QChar c : s) {
        const char high = static_cast<char>(c.unicode() >> 8);
        const char low = static_cast<char>(c.unicode() & 0xFF);
        bytes += big ? high : low;
        bytes += big ? low : high;
    }
    return bytes;
}

} // namespace platform
