// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/shell/ShippedPages.h"

#include <QUrl>

namespace fs = std::filesystem;

fs::path ShippedPageFolder() {
    std::error_code error;
    // The program's path is read from /proc/self/exe; when that fails, the working folder is used
    // as the program's folder.
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    const fs::path programFolder = error ? fs::current_path(error) : program.parent_path();
    const fs::path beside = programFolder / "doc";
    if (fs::is_directory(beside, error))
        return beside;
    // Otherwise the installed layout applies: a program in /usr/bin gives /usr/share/doc/tarnwick.
    // This path is returned without checking that it exists.
    return (programFolder.parent_path() / "share" / "doc" / "tarnwick").lexically_normal();
}

std::string PageAddress(const std::string& Configured, const char* Name) {
    if (!Configured.empty())
        return Configured;
    const fs::path page = ShippedPageFolder() / Name;
    std::error_code error;
    // A configured address is returned unchecked. A shipped page is offered only when it is a
    // regular file, and then as a file URL.
    if (!fs::is_regular_file(page, error))
        return {};
    return QUrl::fromLocalFile(QString::fromStdString(page.string())).toString().toStdString();
}
