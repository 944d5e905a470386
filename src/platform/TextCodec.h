#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>
#include <QUtf8StringView>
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

} // namespace platform
