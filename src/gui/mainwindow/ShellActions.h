#pragma once

#include <QString>

class QWidget;

/// The desktop's answers to the results list's shell commands. A desktop file manager is
/// asked over D-Bus (org.freedesktop.FileManager1); without one the commands fall back to
/// what any desktop can do.

/// Opens the file with the program the desktop associates with it.
bool OpenWithDefaultProgram(const QString& Path);
/// A file-manager window on the file's folder with the file selected; without a file
/// manager service, the folder opened by the desktop's default handler.
bool ShowInFolder(const QString& Path);
/// The file manager's properties of the file; false when no file manager answered.
bool ShowItemPropertiesInFileManager(const QString& Path);
/// The file manager's properties of the file, or the program's own properties dialog over
/// Owner when no file manager answers.
bool ShowFileProperties(const QString& Path, QWidget* Owner);
