// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "gui/mainwindow/frmTRKMain.h"

#include <QString>
#include <QtGlobal>

/// True when Text is the outcome line of Groups, Files and whole seconds
/// between what the test measured inside the scan (LowMs: the scan surely took that long)
/// and around it (HighMs: it surely took no longer). The window rounds down, so does this.
inline bool ShowsElapsedWithin(const QString& Text, qint64 Groups, qint64 Files, qint64 LowMs,
                               qint64 HighMs) {
    for (qint64 seconds = LowMs / 1000; seconds <= HighMs / 1000; ++seconds)
        if (Text == ScanOutcomeText(Groups, Files, seconds))
            return true;
    return false;
}
