// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/CaseFold.h"

#include "platform/TextCodec.h"

#include <QString>
#include <algorithm>

namespace platform {

std::string FoldCase(std::string_view text) {
    // If every byte is below 0x80, the text is plain ASCII. Folding it is then just A–Z to a–z,
    // with no UTF-8 round trip.
    const bool ascii = std::all_of(text.begin(), text.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii) {
        std::string out(text);
        for (char& c : out)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c + ('a' - 'A'));
        return out;
    }
    // Non-ASCII text is decoded, folded with Qt's Unicode case folding, and encoded back to UTF-8.
    const QString folded = platform::Utf8ToQString(text).toCaseFolded();
    return folded.toStdString();
}

bool SameTextFolded(std::string_view a, std::string_view b) {
    // Both sides go through the same path, so "Key" and "KEY" compare equal.
    return FoldCase(a) == FoldCase(b);
}

} // namespace platform
