// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>
#include <vector>

/// True when Path lies in one of Folders (or is one of them). Whole path components only:
/// /a/b protects /a/b/c but never /a/bc. Both sides are normalised lexically first ("." and
/// ".." components, repeated and trailing slashes); links are not followed. An empty or
/// relative folder protects nothing.
bool InProtectedFolder(std::string_view Path, const std::vector<std::string>& Folders);

/// Path with "." and ".." resolved and repeated or trailing slashes dropped, without asking
/// the file system; "/" stays "/". A ".." above the root stays at the root.
std::string NormalPathLexically(std::string_view Path);
