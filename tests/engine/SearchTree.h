// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "../common/TempFolder.h"
#include "engine/SearchHolper.h"
#include "engine/SearchRequest.h"

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

/// A temporary folder tree for search tests, removed at the end.
class TSearchTree {
public:
    TSearchTree() : FRoot(FFolder.Path()) {}
    const std::filesystem::path& Root() const { return FRoot; }
    std::string Path(const std::string& relative) const { return (FRoot / relative).string(); }

    /// Writes a file (parents created) with the given content.
    void Write(const std::string& relative, const std::string& content);
    /// Content of size bytes from a seed; equal seeds give equal content.
    static std::string Bytes(std::size_t size, unsigned seed);

private:
    TTempFolder FFolder;
    std::filesystem::path FRoot;
};

/// Records every message, in order, and can stop the search when a phase comes.
class TRecordingReceiver : public TSearchProgressReceiver {
public:
    void PostSearchProgress(TSearchMessage message) override;
    std::vector<TSearchMessage> Messages() const;
    std::vector<int> Phases() const;
    int Count(TSearchPhase phase) const;
    void StopOn(TSearchHolper* holder, TSearchPhase phase, int occurrence = 1);

private:
    mutable std::mutex FLock;
    std::vector<TSearchMessage> FMessages;
    TSearchHolper* FHolder = nullptr;
    TSearchPhase FStopPhase = spFinish;
    int FStopOccurrence = 0;
};

/// Runs a search to its end; groups as full paths, in result order.
std::vector<std::vector<std::string>> RunSearch(TSearchHolper& holder,
                                                const TSearchRequest& request,
                                                TSearchProgressReceiver* receiver = nullptr);
