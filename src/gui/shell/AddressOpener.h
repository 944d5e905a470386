// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <string>

/// Opens a web, mailto or file address in the user's programs (the desktop's handler); the
/// one door of the menu and the About window to the browser. Tests put their own recorder in
/// its place with SetAddressOpener (an empty function restores the desktop's).
bool OpenAddress(const std::string& Address);
void SetAddressOpener(std::function<bool(const std::string& Address)> Opener);

/// True for an http or https address; only such addresses from a service's answer are opened.
bool IsWebAddress(const std::string& Address);
/// A configured contact: an e-mail address becomes a mailto address, anything else stays.
std::string ContactAddress(const std::string& Configured);
