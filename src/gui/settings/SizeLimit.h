// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <string>

/// The factors of the size units 0 to 3 (bytes, KB, MB, GB).
inline constexpr std::array<std::int64_t, 4> SizeUnitFactors = {1, 1024, 1048576, 1073741824};

/// What a size field with its unit means.
enum class TSizeState {
    ssLimit,      ///< a limit (negative numbers included: they mean no limit to the scan)
    ssNoLimit,    ///< an empty field, or a size of -1
    ssNotANumber, ///< text that is not a whole decimal number (letters, a point, a blank inside)
    ssTooLarge    ///< a whole number that does not fit in 64 bits, alone or times the unit
};

struct TSizeLimit {
    TSizeState State = TSizeState::ssNoLimit;
    std::int64_t Size = -1; ///< bytes; -1 unless State is ssLimit
    std::string Text;       ///< the number as typed followed by the unit's name; empty unless
                            ///< State is ssLimit
};

/// Reads a size field: Number, without blanks around it, must be a whole signed decimal
/// number (no blank or point inside); its size is Number times the factor of Unit (0 to 3;
/// another index counts as bytes). An empty field means no limit.
TSizeLimit ReadSizeLimit(const QString& Number, int Unit, const QString& UnitText);

/// What a size field lets through as it is typed or pasted: an optional sign and digits,
/// with blanks only around them. A typed letter, point or inner blank is refused at once
/// instead of at OK; a number too large for 64 bits is still refused by ReadSizeLimit.
QRegularExpression SizeFieldPattern();

/// What a size field shows for a stored limit.
struct TSizeField {
    int Unit = 0;
    QString Number;
};

/// The field for a stored text (e.g. "100KB") and size: the unit is the first (or, with
/// LastUnitWins, the last) of Units whose non-empty name occurs in Text, and the number is
/// Text without as many final characters as that name has. Without a text, a size of zero
/// or more shows in bytes; else the field is empty with unit 0.
///
/// The stored size decides when the text does not give it back: after a change of
/// language the unit names differ from those in the text, and a limit must not vanish from
/// the page (OK would then erase it). The size then shows with the number of the text when
/// one of the units makes it exact, else in the largest unit that divides it.
TSizeField SizeFieldFor(const std::string& Text, std::int64_t Size, const QStringList& Units,
                        bool LastUnitWins);
