// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

/// Lines of the list sections of Config.ini ([InPath], [ExPath], [InKey], ...), one list item
/// a line: the item's text as the key, its ID (or nothing) as the value.
///
/// A plain INI key loses blanks at its ends, ends at the first "=", and cannot begin with
/// "[", ";" or hold a line break; folders and patterns may do all of that. Such a text is
/// written as a quoted key instead: "text" with \" for a quote, \\ for a backslash and \n,
/// \r for line breaks. Every other text is written as it is, so files stay readable and
/// compatible. Lines are compared with their case: on Linux "/data/Photos" and
/// "/data/photos" are two folders.

/// The line for Key and Value ("Key=Value", or the quoted form).
std::string FormatListLine(std::string_view Key, std::string_view Value);

/// Splits a line of a list section into its key and value. A plain line splits at its last
/// "=", since values are IDs; a line without "=" is a key with an empty value.
void ParseListLine(std::string_view Line, std::string& Key, std::string& Value);
