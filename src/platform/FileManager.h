// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

class QObject;

namespace platform {

/// A local path as a "file://" URI with every byte outside the unreserved characters and
/// '/' percent-encoded: a name that is not UTF-8 keeps its exact bytes, which a QString path
/// would not.
QString FileUri(const QByteArray& Path);

/// What the desktop's file manager (org.freedesktop.FileManager1) is asked to show.
enum class TFileManagerView {
    fvItemInFolder,  ///< ShowItems: its folder, the item selected
    fvItemProperties ///< ShowItemProperties
};

/// Asks the file manager on the session bus to show Path, without waiting for it: a file
/// manager that is being started may take seconds, and the caller is usually the GUI thread.
/// Done runs on Context's thread with true when the file manager accepted, false when there
/// is no session bus, no file manager, an error or no answer in time. Without a session bus
/// Done runs before the call returns; otherwise from the event loop. Done is dropped when
/// Context is destroyed first.
void AskFileManager(TFileManagerView View, const QByteArray& Path, QObject* Context,
                    std::function<void(bool)> Done);

} // namespace platform
