// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/WorkerThread.h"

#include <QObject>
#include <QTimer>

class TCaptionButton;
class TMainFormMenu;

/// What the start-up steps act on besides the window; any may be null (that step then does
/// nothing).
struct TStartupTargets {
    /// The menu whose update check runs when one is due.
    TMainFormMenu* Menu = nullptr;
    /// The caption buttons of the news and of the support centre.
    TCaptionButton* MessageButton = nullptr;
    TCaptionButton* FeedbackButton = nullptr;
};

/// The main window's one-shot start-up timer: 10 ms after the message loop runs, it starts
/// the removal of temporaries that a killed backup or restore left behind, the automatic
/// update check and, outside the regional edition, the news fetch; then it stays off for the
/// rest of the run. Give it the main window as parent.
class TStartupTasks final : public QObject {
    Q_OBJECT
public:
    explicit TStartupTasks(QObject* Window, TStartupTargets Targets = {});
    /// Waits for the clean-up, which touches only the program's own leftovers.
    ~TStartupTasks() override;

    /// How often the steps ran (once per program run).
    int RunCount() const { return FRunCount; }

signals:
    void finished();
    /// The clean-up of leftovers has ended; Removed files were removed.
    void leftoversRemoved(int Removed);

private:
    void tmrStartupTimer();
    /// Removes stale temporaries in the configuration and backup folders, on a worker.
    void RemoveLeftoversAtStart();
    /// The automatic update check of the window's main menu, when one is due.
    void CheckForUpdateAtStart();
    /// The news fetch and the support centre's unread count, for the services configured.
    void FetchNewsAtStart();

    QTimer tmrStartup;
    TStartupTargets FTargets;
    TWorkerThread FCleanup;
    int FRunCount = 0;
};
