// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/settings/DroppedFolders.h"

#include "config/AppConfig.h"
#include "gui/settings/ScanLocations.h"

#include <QDir>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>
#include <algorithm>

namespace {

// Compares whole strings exactly, so dropping the same folder twice leaves one entry.
void AppendOnce(std::vector<std::string>& List, const std::string& Item) {
    if (std::find(List.begin(), List.end(), Item) == List.end())
        List.push_back(Item);
}

// A folder counts as built-in only when it equals a location's Value exactly.
bool IsBuiltIn(const std::vector<TScanLocation>& BuiltIns, const QString& Folder) {
    return std::any_of(BuiltIns.begin(), BuiltIns.end(),
                       [&](const TScanLocation& location) { return location.Value == Folder; });
}

} // namespace

QStringList DroppedFolders(const QMimeData* Data) {
    QStringList folders;
    // No data or no URLs gives an empty list, which tells the caller to refuse the drag.
    if (!Data || !Data->hasUrls())
        return folders;
    for (const QUrl& url : Data->urls()) {
        const QFileInfo folder(url.toLocalFile());
        // A remote URL fails isLocalFile; cleanPath drops a trailing separator and "." parts, so
        // "/home/u/docs/" becomes "/home/u/docs".
        if (url.isLocalFile() && folder.isAbsolute() && folder.isDir())
            folders << QDir::cleanPath(folder.absoluteFilePath());
    }
    return folders;
}

int AddDroppedFolders(const QStringList& Folders, TAppConfig& Config) {
    const std::vector<TScanLocation> builtIns = BuiltInLocations();
    int taken = 0;
    for (const QString& dropped : Folders) {
        const QFileInfo info(dropped);
        if (!info.isAbsolute() || !info.isDir())
            continue;
        // Built-in values are compared only after LocationPath has brought the folder into the
        // form the lists hold.
        const QString folder = LocationPath(info.absoluteFilePath(), builtIns);
        if (!IsBuiltIn(builtIns, folder))
            AppendOnce(Config.includePathCustom, folder.toStdString());
        AppendOnce(Config.includePath, folder.toStdString());
        // Counted even when the folder already stood in both lists, so the answer is folders
        // accepted, not entries added.
        ++taken;
    }
    return taken;
}

int AddDroppedFolders(const QStringList& Folders) {
    // Same as above, applied to the global AppConfig.
    return AddDroppedFolders(Folders, AppConfig);
}
