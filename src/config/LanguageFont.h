// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string_view>

/// Font character sets of the language files, with the numbers that the Windows GDI gives the
/// constants of the same names. On Linux the set is kept for completeness: Unicode text does
/// not need it, and fontconfig chooses the glyphs.
namespace LangCharset {
constexpr int Ansi = 0;
constexpr int Default = 1; ///< what the system answers for a name it does not know
} // namespace LangCharset

/// The number of a "DefaultCharSet" name such as "GB2312_CHARSET", compared without regard to
/// case; LangCharset::Default for a name outside the table.
int CharsetFromName(std::string_view Name);

/// Sets Target's face name and size to those of Source; colour, weight and style stay. Font is
/// QFont in the windows; any type with the same four members serves (tests use a plain one).
/// The character set has no counterpart in a Unicode font and is not copied.
template <typename Font> void CopyFontFace(Font& Target, const Font& Source) {
    Target.setFamily(Source.family());
    if (Source.pointSizeF() > 0) {
        Target.setPointSizeF(Source.pointSizeF());
    } else if (Source.pixelSize() > 0) {
        Target.setPixelSize(Source.pixelSize());
    }
}
