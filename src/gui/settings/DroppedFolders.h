// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringList>

struct TAppConfig;
class QMimeData;

/// The existing local folders among the URLs of a drag (files and remote places left out),
/// for the main window's path box: accept the drag when this is not empty.
QStringList DroppedFolders(const QMimeData* Data);

/// Makes every existing folder of Folders a ticked custom scan location of Config, as if it
/// had been added on the scan-locations page and saved with OK: a built-in location (a mount
/// point, the documents folder, the desktop) is ticked as it is, any other folder joins
/// includePathCustom, and each is appended to includePath unless already there. Paths that
/// are not existing folders are skipped. Answers how many folders were taken. The caller
/// shows JoinList(includePath) in its path box afterwards.
int AddDroppedFolders(const QStringList& Folders, TAppConfig& Config);
int AddDroppedFolders(const QStringList& Folders);
