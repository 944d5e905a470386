// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <cstdint>
#include <initializer_list>
#include <vector>

/// Fills the "%d" placeholders of a language text with Values, in order. Language files are
/// edited by translators and users, so the text is never handed to a printf-style formatter:
/// "%%" gives "%", a placeholder without a value stays as written, any other "%" sequence is
/// plain text, and surplus values are ignored.
QString FormatLangText(const QString& Pattern, std::initializer_list<std::int64_t> Values);

/// Fills the "%s" placeholders of a language text with Texts, in order, by the same rules as
/// FormatLangText ("%%" gives "%", a placeholder without a text stays as written).
QString FillLangText(const QString& Pattern, std::initializer_list<QString> Texts);

/// The forms a counted word can take (the common names of plural categories). Each language
/// uses some of them: English one and other, Russian one, few and many, Japanese only other.
enum class TPluralForm { pfOne, pfFew, pfMany, pfOther };

/// The form that N takes in the language of a Windows language id (as "LangCode" lists them,
/// e.g. 0x0419); languages without a rule of their own count as English does.
TPluralForm PluralFormOf(int LanguageId, std::int64_t N);
/// Every form the language of LanguageId uses, so that its file must hold a text for each.
std::vector<TPluralForm> PluralFormsOf(int LanguageId);
/// The key suffix of a form: "one", "few", "many" or "other".
const char* PluralSuffix(TPluralForm Form);
/// The first language id of a "LangCode" value ("0419|0819" gives 0x0419); 0x0409 (English)
/// for a value that names none.
int FirstLanguageId(const QString& LangCode);
/// The Qt locale name of the language of a "LangCode" value ("de", "pt_BR", "zh_CN" ...);
/// "en" for a value that names none.
QString LanguageLocaleName(const QString& LangCode);

/// The text of Key + "." + the form of N in the current language file (its "LangCode" picks
/// the rule), with "%d" filled with N. A file that lacks that form falls back to Key.other,
/// then to English's form of N.
QString PluralLangText(const QString& Section, const QString& Key, std::int64_t N);
