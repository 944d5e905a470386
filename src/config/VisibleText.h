// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <string>
#include <string_view>

/// File names come from anyone: a name can hold line breaks, control characters, bytes that
/// are not UTF-8 and bidirectional overrides that make "rtl<U+202E>txt.exe" look like
/// "rtlexe.txt". These helpers turn such a name into a text that shows what it is. Ordinary
/// names, in any script, come back unchanged.

/// True for the characters a name may not show as they are: C0 and C1 controls (line breaks
/// included), the bidirectional marks, embeddings, overrides and isolates, line and
/// paragraph separators, and invisible format characters that make two names look alike.
/// Joiners (U+200C, U+200D) stay: scripts and emoji need them.
bool IsHiddenCharacter(char32_t Code);

/// The text as it may be shown: every hidden character as "<U+202E>", every byte that is
/// not part of valid UTF-8 as "\xFF". For display only, never for a path that is acted on.
std::string VisibleText(std::string_view Bytes);
QString VisibleText(const QString& Text);

/// The text as it may stand in one line of a log, reversibly: "\\" for a backslash, "\r" and
/// "\n" for CR and LF, "\xHH" for every byte of another control character (C0, DEL, C1),
/// of a line or paragraph separator, and for every byte that is not part of valid UTF-8.
/// Undoing the escapes gives the bytes back; everything else is kept byte for byte.
std::string EscapedLogText(std::string_view Bytes);
