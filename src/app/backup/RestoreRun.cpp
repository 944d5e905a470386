// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/backup/RestoreRun.h"

#include <cstring>

TRestoreRun::TRestoreRun(std::vector<std::string> Archives, std::string JournalFolder,
                         std::string LockPath, QObject* Parent)
    : QObject(Parent), FBody(std::move(Archives)), FLock(std::move(LockPath)) {
    FBody.SetJournalFolder(std::move(JournalFolder));
}

// Set before Join so that a conflict question still queued on this thread answers caSkip instead
// of calling FAsk.
TRestoreRun::~TRestoreRun() {
    FTearingDown = true;
    FWorker.Join();
}

void TRestoreRun::Start() {
    // A worker already held means Start has run; without FAsk the body keeps both files.
    if (FWorker.Holding())
        return;
    if (FAsk)
        FBody.SetConflictQuestion(
            [this](const std::string& Path) { return ConflictFromWorker(Path); });
    FWorker = TWorkerThread(
        this,
        [this] {
            // The lock is taken on the worker, so the GUI thread never blocks while another run
            // holds it.
            if (!TakeLock())
                return;
            FBody.Execute();
            // Released right after Execute, so other runs wait only while this one writes.
            FLock.Release();
        },
        [this] { Stop(); }, [this] { emit Finished(); });
}

bool TRestoreRun::TakeLock() {
    // While waiting, Waiting is emitted with the holder's process ID, and FStopping is polled so
    // Stop can end the wait.
    const platform::TRunLock::TResult result = FLock.Take(
        [this](pid_t Holder) { emit Waiting(Holder); }, [this] { return FStopping.load(); });
    if (result == platform::TRunLock::rlTaken)
        return true;
    // Only a real failure is reported; a stop during the wait leaves no report at all.
    if (result == platform::TRunLock::rlFailed)
        FBody.Refuse(FLock.Path() + ": the deletion lock cannot be taken (" +
                     std::strerror(FLock.Error()) + "); nothing was restored");
    return false; // stopped while waiting: nothing was done
}

TConflictAnswer TRestoreRun::ConflictFromWorker(const std::string& Path) {
    // The worker waits until the user has answered: a sent message.
    TConflictAnswer answer = caSkip;
    // BlockingQueuedConnection runs the lambda on the thread that owns the run and holds the
    // worker until it returns, so Path and answer may be captured by reference; caSkip stays if
    // teardown has begun.
    QMetaObject::invokeMethod(
        this,
        [this, &Path, &answer] {
            if (!FTearingDown)
                answer = FAsk(Path);
        },
        Qt::BlockingQueuedConnection);
    return answer;
}
