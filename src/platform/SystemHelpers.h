// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

/// Small operating-system services shared by the shell and the online services. Their
/// Windows meaning (WOW64, file-system redirection, browser emulation) has no Linux twin, so
/// those answer "no" and do nothing; the others ask Linux.

/// The running kernel's version.
struct TOsVersionInfo {
    unsigned Major = 0;
    unsigned Minor = 0;
    unsigned Build = 0; ///< the kernel's patch level
};

/// The kernel release from uname, read as major.minor.patch ("6.1.0-18-amd64" gives 6, 1,
/// 0). False when uname fails or its release does not begin with a number.
bool GetTrueVersion(TOsVersionInfo& info);
/// Parses a kernel release text; split out so that tests can feed their own.
bool ParseKernelRelease(const std::string& release, TOsVersionInfo& info);
/// "major.minor.patch" of the kernel, for example "6.1.0"; empty when unknown.
std::string OsVersionText();

/// Never a 32-bit process on a 64-bit Windows: always false.
bool IsWow64();
bool IsEarly64BitWindows();
/// File-system redirection does not exist here: both do nothing and answer false.
bool DisableFsRedirection();
bool RevertFsRedirection();

/// True when Path names an existing file (not a folder). A path without extension is also
/// tried with ".exe", ".com", ".bat", ".cmd" and ".dll" appended, in that order.
bool FileExistsAnyView(const std::string& Path);

/// Hands Text to the desktop's default handler (xdg-open) without waiting for it: a web or
/// mailto address opens in the user's programs, a folder in the file manager. An empty or
/// blank text does nothing. When xdg-open cannot be started and Text holds "http", the
/// system browser (x-www-browser) is tried. True when a handler was started.
bool OpenUrl(const std::string& Text);

/// Would register the program for the browser control's modern mode; there is no
/// IEXPLORE.EXE here, so it stops at its first step and writes nothing.
void RegisterBrowserEmulation();
