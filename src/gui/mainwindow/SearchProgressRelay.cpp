// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/mainwindow/SearchProgressRelay.h"

#include <QCoreApplication>

namespace {

// Only these phases arrive in long runs of like messages; every other phase stays its own item, so
// no change of phase is folded away.
bool Foldable(TSearchPhase phase) {
    return phase == spCountFiles || phase == spHashFile || phase == spHashBytes;
}

} // namespace

QEvent::Type TSearchProgressRelay::EventType() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

void TSearchProgressRelay::Attach(QObject* Target) {
    // A new target starts with an empty queue and no wake pending, so the first post to it wakes
    // it.
    std::lock_guard lock(FLock);
    FTarget = Target;
    FPending.clear();
    FWakePosted = false;
}

void TSearchProgressRelay::Detach() {
    Attach(nullptr);
}

void TSearchProgressRelay::PostSearchProgress(TSearchMessage message) {
    std::lock_guard lock(FLock);
    if (!FTarget)
        return;
    Queue(std::move(message));
    // One wake event stands until TakePending drains the queue; messages posted meanwhile only
    // join it.
    if (FWakePosted)
        return;
    FWakePosted = true;
    // Posted under the lock, so that Detach returning means no event is on its way.
    QCoreApplication::postEvent(FTarget, new QEvent(EventType()));
}

void TSearchProgressRelay::Queue(TSearchMessage message) {
    // Three spHashFile messages of 10, 20 and 30 bytes in a row become one item with Count 3,
    // Bytes 60 and the third message.
    if (!FPending.empty() && Foldable(message.Phase) &&
        FPending.back().Message.Phase == message.Phase) {
        TSearchProgressItem& last = FPending.back();
        last.Bytes += message.Bytes;
        last.Message = std::move(message);
        ++last.Count;
        return;
    }
    const std::int64_t bytes = message.Bytes;
    FPending.push_back({std::move(message), 1, bytes});
}

std::vector<TSearchProgressItem> TSearchProgressRelay::TakePending() {
    std::lock_guard lock(FLock);
    // Cleared together with the swap under the lock, so any message queued after this posts a
    // fresh wake.
    FWakePosted = false;
    return std::exchange(FPending, {});
}

TSearchProgressRelay& SearchProgressRelay() {
    // Deliberately leaked: a worker may still post after static destructors have begun.
    static TSearchProgressRelay* relay = new TSearchProgressRelay;
    return *relay;
}
