// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <cstdint>
#include <initializer_list>

/// Fills the "%d" placeholders of a language text with Values, in order. Language files are
/// edited by translators and users, so the text is never handed to a printf-style formatter:
/// "%%" gives "%", a placeholder without a value stays as written, any other "%" sequence is
/// plain text, and surplus values are ignored.
QString FormatLangText(const QString& Pattern, std::initializer_list<std::int64_t> Values);
