// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>
#include <QUtf8StringView>
#include <string>
#include <string_view>

namespace platform {

/// UTF-8 to QString, keeping a leading U+FEFF that QString::fromUtf8 would drop, so that
/// text survives a round trip whole. Bytes that are not UTF-8 become U+FFFD.
inline QString Utf8ToQString(std::string_view text) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
}

inline bool IsValidUtf8(std::string_view text) {
    return QUtf8StringView(text.data(), static_cast<qsizetype>(text.size())).isValidUtf8();
}

enum class TByteOrder { boLittleEndian, boBigEndian };

/// UTF-16 bytes to QString, code unit for code unit. A leading U+FEFF stays text: callers
/// strip the byte-order mark they expect, and QString::fromUtf16 would swallow one more (or
/// swap the byte order on a reversed one). A trailing odd byte cannot be part of UTF-16 text
/// and is dropped.
QString Utf16ToQString(std::string_view bytes, TByteOrder order = TByteOrder::boLittleEndian);
/// The same as UTF-8; unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(std::string_view bytes, TByteOrder order = TByteOrder::boLittleEndian);
/// UTF-8 text as UTF-16 bytes without a byte-order mark; a leading U+FEFF of the text stays,
/// bytes that are not UTF-8 become U+FFFD.
std::string Utf8ToUtf16(std::string_view text, TByteOrder order = TByteOrder::boLittleEndian);

} // namespace platform
