// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

class QObject;
class QWidget;

/// Hands a "file://" URI to the desktop's default handler; Done(false) when no handler could
/// take it. Done runs on Context's thread and is dropped when Context goes first.
using TDesktopOpener =
    std::function<void(const QString& Uri, QObject* Context, std::function<void(bool)> Done)>;

/// Opens Path (the file's bytes, so a name that is not UTF-8 is reached) with the desktop's
/// default handler without waiting for it. When nothing on the desktop can open it, an error
/// message over Owner says FailureText instead of nothing happening.
void OpenOnDesktop(const QByteArray& Path, QWidget* Owner, const QString& FailureText);

/// Replaces the opener (tests); an empty one restores the desktop's (xdg-open).
void SetDesktopOpener(TDesktopOpener Opener);
