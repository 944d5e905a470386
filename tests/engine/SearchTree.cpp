// SPDX-License-Identifier: GPL-3.0-or-later
#include "SearchTree.h"

#include <fstream>
#include <random>

namespace fs = std::filesystem;

// Joins the relative path onto the root and creates any missing parent folders first, so a nested
// name such as "a/b/c.txt" works. Binary mode writes the content bytes unchanged, and the
// temporary stream is closed when the statement ends, so the file is complete on return.
void TSearchTree::Write(const std::string& relative, const std::string& content) {
    const fs::path path = FRoot / relative;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

// Each char keeps the low 8 bits of one 32-bit generator output. A given seed always yields the
// same sequence, and a size of 0 gives an empty string.
std::string TSearchTree::Bytes(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string content(size, '\0');
    for (auto& c : content)
        c = static_cast<char>(random());
    return content;
}

// The lock covers both the message list and the stop countdown. The phase is copied before the
// message is moved into the list. With StopOn(h, p, 2), the first p message counts down to 1 and
// the second reaches 0 and calls Stop. Later p messages go below zero, so Stop is called at most
// once.
void TRecordingReceiver::PostSearchProgress(TSearchMessage message) {
    std::lock_guard lock(FLock);
    const TSearchPhase phase = message.Phase;
    FMessages.push_back(std::move(message));
    if (FHolder && phase == FStopPhase && --FStopOccurrence == 0)
        FHolder->Stop();
}

// Returns a copy taken under the lock, so Phases and Count iterate a snapshot without holding it.
std::vector<TSearchMessage> TRecordingReceiver::Messages() const {
    std::lock_guard lock(FLock);
    return FMessages;
}

std::vector<int> TRecordingReceiver::Phases() const {
    std::vector<int> phases;
    for (const auto& m : Messages())
        phases.push_back(m.Phase);
    return phases;
}

int TRecordingReceiver::Count(TSearchPhase phase) const {
    int n = 0;
    for (const auto& m : Messages())
        n += m.Phase == phase;
    return n;
}

// With occurrence 0 or less, the first decrement already passes zero, so Stop is never called.
void TRecordingReceiver::StopOn(TSearchHolper* holder, TSearchPhase phase, int occurrence) {
    FHolder = holder;
    FStopPhase = phase;
    FStopOccurrence = occurrence;
}

// A nonzero start result returns an empty list, which looks the same as a search that found no
// groups. Otherwise it waits for the search to end before reading the result.
std::vector<std::vector<std::string>>
RunSearch(TSearchHolper& holder, const TSearchRequest& request, TSearchProgressReceiver* receiver) {
    if (holder.FindDuplicateFiles(receiver, request) != 0)
        return {};
    holder.WaitForSearch();
    std::vector<std::vector<std::string>> groups;
    for (const auto& group : *holder.DuplicateResult()) {
        groups.emplace_back();
        for (const TDuplicateFile* file : group)
            groups.back().push_back(file->FileName());
    }
    return groups;
}
