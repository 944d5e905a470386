// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/settings/ScanLocations.h"

#include "config/LangText.h"
#include "engine/EnvironmentStrings.h"
#include "platform/FileSystems.h"

#include <QDir>
#include <QFile>

namespace {

// The placeholder stays in the text when the table does not know it.
QString Expanded(const char* Placeholder) {
    // A '%' still in the result means the placeholder was not replaced, and an empty result means
    // there is no folder; both give an empty text, so the caller skips the entry.
    const std::string path = ExpandEnvPath(Placeholder);
    if (path.empty() || path.find('%') != std::string::npos)
        return {};
    // decodeName turns the bytes from the local file-name encoding into a QString.
    return QFile::decodeName(QByteArray::fromStdString(path));
}

void AddSpecialFolder(std::vector<TScanLocation>& List, const char* Key, const char* Default,
                      const char* Placeholder, TSkinGlyph Icon) {
    const QString folder = Expanded(Placeholder);
    // A folder that cannot be expanded is left out, so the list may have no documents or desktop
    // entry at all.
    if (folder.isEmpty())
        return;
    // The shown text comes from the language table's "Message" section under Key, with Default
    // used when the table has no text for it.
    List.push_back(
        {GetLangText(QStringLiteral("Message"), QLatin1String(Key), QLatin1String(Default)), folder,
         Icon});
}

} // namespace

std::vector<TScanLocation> BuiltInLocations() {
    std::vector<TScanLocation> list;
    AddSpecialFolder(list, "MyDocument", "My Document", "%MYDOCUMENTS%",
                     TSkinGlyph::sgLocDocuments);
    AddSpecialFolder(list, "Desktop", "Desktop", "%DESKTOP%", TSkinGlyph::sgLocDesktop);
    // Mount points are added in the order LocalDiskMountPoints returns them; each path serves as
    // both the shown text and the stored value.
    for (const platform::TMountPoint& mount : platform::LocalDiskMountPoints()) {
        const QString root = QFile::decodeName(QByteArray::fromStdString(mount.Path));
        list.push_back({root, root, TSkinGlyph::sgLocDrive});
    }
    return list;
}

QString LocationPath(const QString& Folder, const std::vector<TScanLocation>& BuiltIns) {
    // cleanPath drops a trailing slash, so "/home/" and "/home" compare equal below.
    const QString clean = QDir::cleanPath(Folder);
    // Only drive entries whose value ends in '/' are compared, and the first match wins. Example:
    // "/home" matches a built-in "/home/" and gives "/home/" back, and "/" cleans to "/" and
    // returns that entry's "/".
    for (const TScanLocation& location : BuiltIns)
        if (location.Icon == TSkinGlyph::sgLocDrive && location.Value.endsWith(u'/') &&
            QDir::cleanPath(location.Value) == clean)
            return location.Value;
    // Any other folder comes back cleaned but keeps its own form; nothing here makes it absolute.
    return clean;
}
