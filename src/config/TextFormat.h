// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/LocaleInfo.h"

#include <QString>
#include <cstdint>
#include <string>
#include <vector>

/// The shared texts of sizes, dates, size units and comparison modes, so that the results
/// list, the export, the backup manager and the settings show the same forms.

/// Reads a number written with the given decimal separator (and no other), as date-times are
/// stored in Config.ini and in backup names; false for anything else.
bool ParseSeparatedNumber(const std::string& Text, const std::string& Separator, double& Value);

/// "1 Byte", "1,023 Bytes", "1.50 KB", ... with the user's thousands and decimal separators; the
/// unit goes by the size before rounding, the unit words are never translated.
std::string FormatFileSize(std::int64_t Size);
std::string FormatFileSize(std::int64_t Size, const platform::TNumberSeparators& Separators);
/// FormatFileSize with the unit words of the language file: "1 octet", "5 байт", "1,50 Ko".
/// Bytes are a counted text ("ByteCount.one", ".few" ...) in the language's plural form; a
/// unit the file lacks stays as the formatter wrote it.
std::string LocalizedFileSize(std::int64_t Size, const platform::TNumberSeparators& Separators);
std::string LocalizedFileSize(std::int64_t Size);

/// A date-time (days since 1899-12-30, local) as the locale's short date, a blank and its
/// long time; midnight shows the date alone. Empty for a value no calendar holds. An empty
/// locale name means the user's locale.
std::string DateTimeText(double DateTime);
std::string DateTimeText(double DateTime, const std::string& LocaleName);

/// The names of the size units (index 0 bytes to 3 gigabytes) and of the comparison modes
/// (index = CompareMode), from section "Message" of the language file; a missing text is an
/// empty item, so indexes keep their meaning.
std::vector<std::string> SizeUnitTexts();
std::vector<std::string> CompareModeTexts();

/// Fill a combo box (anything with clear, addItem and setCurrentIndex) with those texts.
/// FillSizeUnits selects the first item; FillCompareModes leaves the selection to the caller.
template <class TComboBox> void FillSizeUnits(TComboBox& Box) {
    Box.clear();
    for (const std::string& text : SizeUnitTexts())
        Box.addItem(QString::fromStdString(text));
    Box.setCurrentIndex(0);
}

template <class TComboBox> void FillCompareModes(TComboBox& Box) {
    Box.clear();
    for (const std::string& text : CompareModeTexts())
        Box.addItem(QString::fromStdString(text));
}
