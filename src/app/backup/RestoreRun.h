// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/WorkerThread.h"
#include "app/backup/RestoreThread.h"

#include <QObject>
#include <string>
#include <vector>

/// One restore of the backup manager: the body (TRestoreThread) on a worker of its own. The
/// conflict question, when set, is asked on the thread that owns the run while the worker
/// waits for the answer; once the run is being destroyed the answer is to skip the file, so
/// whatever stands at its path stays. Destroying the run stops it between two blocks and
/// waits for the worker. Lives on the GUI thread.
class TRestoreRun final : public QObject {
    Q_OBJECT
public:
    /// Archives in the order they are restored; JournalFolder as for TRestoreThread.
    TRestoreRun(std::vector<std::string> Archives, std::string JournalFolder,
                QObject* Parent = nullptr);
    ~TRestoreRun() override;

    /// Without a question both files are kept.
    void SetConflictQuestion(TConflictQuestion Ask) { FAsk = std::move(Ask); }
    /// Starts the worker; once.
    void Start();
    void Stop() { FBody.Stop(); }
    /// The body, for its reports once Finished has come.
    const TRestoreThread& Body() const { return FBody; }

signals:
    /// The worker has ended. A slot that destroys the run must be connected queued.
    void Finished();

private:
    TConflictAnswer ConflictFromWorker(const std::string& Path);

    TRestoreThread FBody;
    TConflictQuestion FAsk;
    bool FTearingDown = false;
    TWorkerThread FWorker;
};
