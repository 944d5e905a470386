// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/SearchProgress.h"

#include <QEvent>
#include <cstdint>
#include <mutex>
#include <vector>

class QObject;

/// One progress message as the window handles it. Count is the number of messages of the
/// same phase that were folded into this one: a run of spCountFiles keeps only its newest
/// count, a run of spHashFile its newest path, with Count telling how many files it stands for
/// and Bytes the sum of their sizes; a run of spHashBytes the sum of its bytes (for other
/// phases the message's own Bytes).
struct TSearchProgressItem {
    TSearchMessage Message;
    std::int64_t Count = 1;
    std::int64_t Bytes = 0;
};

/// Carries the search's messages from the worker to the window. The worker's calls land in a
/// short queue; the first message after the window last emptied it posts one wake-up event,
/// and the window takes everything queued so far in one go. Runs of count and file-name
/// messages are folded on the way, so a scan of a million files keeps at most one event in
/// the window's queue and a handful of items in this one, in the engine's order.
///
/// Threading: PostSearchProgress runs on the search's threads; Attach, Detach and TakePending
/// on the GUI thread. The engine keeps a raw pointer to the relay while a search runs, so the
/// relay must outlive every search that was given it (see SearchProgressRelay()).
class TSearchProgressRelay final : public TSearchProgressReceiver {
public:
    /// The event type of the wake-up event.
    static QEvent::Type EventType();

    TSearchProgressRelay() = default;
    TSearchProgressRelay(const TSearchProgressRelay&) = delete;
    TSearchProgressRelay& operator=(const TSearchProgressRelay&) = delete;

    /// Wake-up events go to Target from now on; messages still queued are dropped.
    void Attach(QObject* Target);
    /// No more events are posted (call before the target is destroyed); messages are dropped.
    void Detach();

    void PostSearchProgress(TSearchMessage message) override;

    /// Everything queued since the last call, oldest first; the next message wakes again.
    std::vector<TSearchProgressItem> TakePending();

private:
    void Queue(TSearchMessage message);

    std::mutex FLock;
    QObject* FTarget = nullptr;
    std::vector<TSearchProgressItem> FPending;
    bool FWakePosted = false;
};

/// The program's relay. It is never destroyed, so that a search still running when the main
/// window closes always has somewhere to post to.
TSearchProgressRelay& SearchProgressRelay();
