// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "gui/toolkit/SkinGlyph.h"

#include <QString>
#include <vector>

/// A location the system offers in the location list: its text, its folder (the stored
/// value) and its icon.
struct TScanLocation {
    QString Text;
    QString Value;
    TSkinGlyph Icon;
};

/// The built-in locations in list order: the documents folder, the desktop, and every local
/// disk mount point that a search enters ("/" first, each with its trailing "/"; see
/// platform::LocalDiskMountPoints). A special folder that cannot be expanded is left out,
/// since its stored value would be empty.
std::vector<TScanLocation> BuiltInLocations();

/// A chosen or dropped folder in the form the list uses: a clean absolute path, written
/// like the built-in mount point when it is one ("/home" becomes "/home/"), as the Windows
/// folder picker answers "D:\" for a drive.
QString LocationPath(const QString& Folder, const std::vector<TScanLocation>& BuiltIns);
