// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <string>

/// The pages shipped with the program (user guide, privacy statement, uninstall notes,
/// licence), found like the language files: in a "doc" folder beside the program (build tree,
/// portable copy), else in <prefix>/share/doc/tarnwick for a program in <prefix>/bin.
std::filesystem::path ShippedPageFolder();

/// The shipped pages by their file names.
inline constexpr const char* UserGuidePage = "user-guide.md";
inline constexpr const char* PrivacyPage = "privacy.md";
inline constexpr const char* UninstallPage = "uninstall.md";
inline constexpr const char* LicensePage = "LICENSE";

/// The address to open for a page: Configured when it is set, else the shipped page Name as
/// a file URL; empty when neither exists.
std::string PageAddress(const std::string& Configured, const char* Name);
