// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <string>

/// UTF-16LE bytes with byte-order mark for a UTF-8 text.
inline std::string Utf16Le(const std::string& utf8) {
    const QString text = QString::fromStdString(utf8);
    std::string bytes("\xFF\xFE", 2);
    for (QChar c : text) {
        bytes += static_cast<char>(c.unicode() & 0xFF);
        bytes += static_cast<char>(c.unicode() >> 8);
    }
    return bytes;
}
