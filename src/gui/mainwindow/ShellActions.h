// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
class QWidget;

/// The desktop's answers to the results list's shell commands. Paths are the file's bytes as
/// scanned, so a name that is not UTF-8 is still reached. A desktop file manager is asked
/// over D-Bus without blocking the GUI thread; without one the commands fall back to what any
/// desktop can do. When the desktop has nothing that can open the file or show the folder,
/// a message over Owner says so instead of nothing happening.

/// Opens the file with the program the desktop associates with it.
void OpenWithDefaultProgram(const QByteArray& Path, QWidget* Owner);
/// A file-manager window on the file's folder with the file selected; when no file manager
/// answers, the folder opened by the desktop's default handler. Owner bounds the wait: the
/// fallback is dropped when it goes first.
void ShowInFolder(const QByteArray& Path, QWidget* Owner);
/// The folder opened by the desktop's default handler.
void OpenFolder(const QByteArray& Path, QWidget* Owner);
/// The file manager's properties of the file, or the program's own properties dialog over
/// Owner when no file manager answers.
void ShowFileProperties(const QByteArray& Path, QWidget* Owner);
