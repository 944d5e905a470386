// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

/// Text as a JavaScript string literal in double quotes: quotes, backslashes, line breaks,
/// control characters, U+2028/U+2029 and "<" escaped, so that whatever the text holds (a
/// file name, a server's answer) reaches a page script as text and never as code. Text is
/// UTF-8; bytes that are not valid UTF-8 become U+FFFD.
std::string JsStringLiteral(const std::string& Text);

/// Text's UTF-8 bytes percent-encoded as a form value: letters, digits and "-._~" stay, every
/// other byte (the blank too) becomes %XX.
std::string FormValueEncode(const std::string& Text);

/// A call of the page function Function with two text arguments.
std::string PageCall(const std::string& Function, const std::string& First,
                     const std::string& Second);
