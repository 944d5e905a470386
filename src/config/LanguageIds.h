// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

/// Windows language identifiers (LANGID) for POSIX locales, so that language files can keep
/// naming the system languages they serve by their four-digit "LangCode".

/// The LANGID of a locale name such as "de_DE.UTF-8", "pt_BR", "sr_RS@latin" or "zh-Hant-TW";
/// a language without a known territory gives its main identifier ("de_BE" as "de" = 0407).
/// Nothing for "C", "POSIX", empty text and languages outside the table.
std::optional<std::uint16_t> LanguageIdForLocale(std::string_view Locale);

/// The user's interface language as a LANGID. The message locale is LC_ALL, else LC_MESSAGES,
/// else LANG; unless that is "C" or "POSIX", the entries of LANGUAGE (a ':' list) come first,
/// as gettext takes them. 0x0409 (English, United States) when none names a known language.
std::uint16_t UserLanguageId(const std::function<std::string(const char* Name)>& Environment);
/// The same from the process environment.
std::uint16_t UserLanguageId();

/// Four upper-case hexadecimal digits, as language files write a LANGID: 0x804 gives "0804".
std::string LanguageIdText(std::uint16_t Id);
