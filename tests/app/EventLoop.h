// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>

/// Runs the main thread's events until Done holds; false if it still does not after a
/// generous bound, so a broken hand-over fails instead of hanging the suite.
template <class TDone> bool ProcessUntil(TDone Done) {
    const QDeadlineTimer bound(60000);
    while (!Done() && !bound.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    return Done();
}
