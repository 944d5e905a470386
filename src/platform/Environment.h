// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace platform {

/// The value of an environment variable under its Windows name. Set variables
/// are taken as they are; unset ones get their Linux meaning where one exists (SystemRoot
/// and windir = /usr, ProgramFiles = /opt, ...), else empty text.
std::string EnvironmentValue(const std::string& name);

/// The temporary folder: $TMPDIR or /tmp.
std::string TempFolder();

} // namespace platform
