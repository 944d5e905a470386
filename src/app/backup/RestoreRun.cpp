// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/backup/RestoreRun.h"

TRestoreRun::TRestoreRun(std::vector<std::string> Archives, std::string JournalFolder,
                         QObject* Parent)
    : QObject(Parent), FBody(std::move(Archives)) {
    FBody.SetJournalFolder(std::move(JournalFolder));
}

TRestoreRun::~TRestoreRun() {
    FTearingDown = true;
    FWorker.Join();
}

void TRestoreRun::Start() {
    if (FWorker.Holding())
        return;
    if (FAsk)
        FBody.SetConflictQuestion(
            [this](const std::string& Path) { return ConflictFromWorker(Path); });
    FWorker = TWorkerThread(
        this, [this] { FBody.Execute(); }, [this] { FBody.Stop(); }, [this] { emit Finished(); });
}

TConflictAnswer TRestoreRun::ConflictFromWorker(const std::string& Path) {
    // The worker waits until the user has answered: a sent message.
    TConflictAnswer answer = caSkip;
    QMetaObject::invokeMethod(
        this,
        [this, &Path, &answer] {
            if (!FTearingDown)
                answer = FAsk(Path);
        },
        Qt::BlockingQueuedConnection);
    return answer;
}
