// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/ProgressState.h"

#include <utility>

// The phase is stored for every message, then the value that phase carries. The message is taken
// by value so that its text can be swapped out.
void TProgressState::PostSearchProgress(TSearchMessage message) {
    FPhase.store(message.Phase);
    switch (message.Phase) {
    case spCountFiles:
        FFilesCollected.store(message.Value);
        break;
    case spEndCountFiles:
        FCandidates.store(message.Value);
        break;
    case spBeginHash:
        FHashTotal.store(message.Value);
        break;
    case spHashFile: {
        // Hashed counts files whose hashing has begun and is bumped before the name is replaced,
        // so a snapshot may show the new count with the previous name.
        FHashed.fetch_add(1);
        // The old text is freed after the lock is released, when message goes.
        std::lock_guard lock(FLock);
        std::swap(FCurrentFile, message.Text);
        break;
    }
    case spFinish: {
        // The flag is set under the lock, so WaitForFinish cannot check it just before it is set
        // and then miss the notify.
        std::lock_guard lock(FLock);
        FFinished = true;
        FFinishedSignal.notify_all();
        break;
    }
    default:
        break;
    }
}

bool TProgressState::WaitForFinish(std::chrono::milliseconds timeout) {
    std::unique_lock lock(FLock);
    // The predicate covers spurious wakeups and a finish that was posted before the wait began.
    return FFinishedSignal.wait_for(lock, timeout, [this] { return FFinished; });
}

// The counters are read one by one without the lock, so a snapshot may mix values from slightly
// different moments; only the name is read under the lock.
TProgressSnapshot TProgressState::Snapshot() const {
    TProgressSnapshot snapshot;
    snapshot.Phase = FPhase.load();
    snapshot.FilesCollected = FFilesCollected.load();
    snapshot.Candidates = FCandidates.load();
    snapshot.HashTotal = FHashTotal.load();
    snapshot.Hashed = FHashed.load();
    std::lock_guard lock(FLock);
    snapshot.CurrentFile = FCurrentFile;
    return snapshot;
}
