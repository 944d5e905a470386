// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/KnownDigests.h"

#include "engine/CandidateFile.h"
#include "engine/EqualRuns.h"
#include "engine/FanOut.h"

#include <algorithm>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <optional>
#include <sys/stat.h>

std::vector<TDuplicateFile*>
TKnownDigests::Answer(const std::vector<TDuplicateFile*>& files, TFanOut& fanOut,
                      const std::function<void(TDuplicateFile&)>& taken) {
    // The walk kept each file's times, so most keys cost no system call and no room of
    // their own: they are made from the records when asked for. A record without them (one
    // not collected by a walk that kept them) is looked at now.
    std::vector<char> stamped(files.size(), 0);
    for (std::size_t i = 0; i < files.size(); ++i) {
        std::int64_t mtime, ctime;
        stamped[i] = files[i]->StampOf(mtime, ctime) ? 1 : 0;
    }
    Ask(files, stamped, LookUnstamped(files, stamped, fanOut));
    stamped = {};
    const std::vector<TDuplicateFile*> rest = TakeFinal(files, taken);
    // Only what the cache knows of the files left is asked for from here on.
    std::erase_if(FKnown, [](const TKnown& known) { return !known.File->Md5.Empty(); });
    std::sort(FKnown.begin(), FKnown.end(), [](const TKnown& a, const TKnown& b) {
        return std::less<const TDuplicateFile*>()(a.File, b.File);
    });
    return rest;
}

const THashEntry* TKnownDigests::Find(const TDuplicateFile& file) const {
    const auto found = std::lower_bound(
        FKnown.begin(), FKnown.end(), &file, [](const TKnown& known, const TDuplicateFile* wanted) {
            return std::less<const TDuplicateFile*>()(known.File, wanted);
        });
    return found != FKnown.end() && found->File == &file ? &found->Entry : nullptr;
}

TKnownDigests::TLookedKeys TKnownDigests::LookUnstamped(const std::vector<TDuplicateFile*>& files,
                                                        const std::vector<char>& stamped,
                                                        TFanOut& fanOut) const {
    std::vector<std::size_t> unstamped;
    for (std::size_t i = 0; i < files.size(); ++i)
        if (!stamped[i])
            unstamped.push_back(i);
    std::sort(unstamped.begin(), unstamped.end(), [&](std::size_t a, std::size_t b) {
        return std::less<const void*>()(files[a]->FolderKey(), files[b]->FolderKey());
    });
    std::vector<std::optional<THashKey>> looked(unstamped.size());
    fanOut.Run(unstamped.size(), 64, [&](std::size_t k) {
        const TDuplicateFile& file = *files[unstamped[k]];
        const int folder = TCandidateFile::FolderOf(file);
        struct stat st {};
        if (folder < 0 || fstatat(folder, file.Name, &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(st.st_mode))
            return;
        const THashKey key = THashKey::Of(st);
        // Only the file the walk saw, at the size it saw, may take stored digests.
        if (key.Device == file.Device() && key.Inode == file.Inode && key.Size == file.FileSize)
            looked[k] = key;
    });
    TLookedKeys keys;
    for (std::size_t k = 0; k < unstamped.size(); ++k)
        if (looked[k])
            keys.emplace_back(unstamped[k], *looked[k]);
    std::sort(keys.begin(), keys.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    return keys;
}

// The files asked for, in the database's order: sorted once by a small copy of their
// device and inode, so the keys themselves are made only as the lookup needs them.
std::vector<std::uint32_t> TKnownDigests::DatabaseOrder(const std::vector<TDuplicateFile*>& files,
                                                        const std::vector<char>& stamped,
                                                        const TLookedKeys& looked) {
    struct TPlace {
        std::uint64_t Device;
        std::uint64_t Inode;
        std::uint32_t File;
    };
    std::vector<TPlace> places;
    places.reserve(files.size());
    for (std::size_t i = 0, next = 0; i < files.size(); ++i) {
        while (next < looked.size() && looked[next].first < i)
            ++next;
        if (stamped[i] || (next < looked.size() && looked[next].first == i))
            places.push_back({files[i]->Device(), files[i]->Inode, static_cast<std::uint32_t>(i)});
    }
    std::sort(places.begin(), places.end(), [](const TPlace& a, const TPlace& b) {
        return THashCache::InDatabaseOrder({a.Device, a.Inode, 0, 0, 0},
                                           {b.Device, b.Inode, 0, 0, 0});
    });
    std::vector<std::uint32_t> who;
    who.reserve(places.size());
    for (const TPlace& place : places)
        who.push_back(place.File);
    return who;
}

void TKnownDigests::Ask(const std::vector<TDuplicateFile*>& files, const std::vector<char>& stamped,
                        const TLookedKeys& looked) {
    auto keyOfFile = [&](std::size_t i) {
        if (!stamped[i])
            return std::lower_bound(
                       looked.begin(), looked.end(), i,
                       [](const auto& entry, std::size_t wanted) { return entry.first < wanted; })
                ->second;
        const TDuplicateFile& file = *files[i];
        THashKey key{file.Device(), file.Inode, file.FileSize, 0, 0};
        file.StampOf(key.MTimeNs, key.CTimeNs);
        return key;
    };
    const std::vector<std::uint32_t> who = DatabaseOrder(files, stamped, looked);
    // A final digest found goes straight into the record: the lookup asks for each key
    // before it reports it, and never again after. What the cache knows of larger files in
    // the whole-content mode is also kept aside, for sizes not every file of which is known.
    std::mutex asideLock;
    FKnown.clear();
    FCache.FindAll(
        who.size(), [&](std::size_t k) { return keyOfFile(who[k]); },
        [&](std::size_t k, const THashEntry& entry) {
            TDuplicateFile& file = *files[who[k]];
            if (!NeedsWholeRead(FWhole, file.FileSize)) {
                if (!entry.Sample.Empty())
                    file.Md5 = entry.Sample;
                return;
            }
            if (!entry.Whole.Empty())
                file.Md5 = entry.Whole;
            const std::lock_guard lock(asideLock);
            FKnown.push_back({&file, entry});
        });
}

std::vector<TDuplicateFile*>
TKnownDigests::TakeFinal(const std::vector<TDuplicateFile*>& files,
                         const std::function<void(TDuplicateFile&)>& taken) {
    // Files whose final digest was found need no further step: in the sample mode and below
    // the sample size the stored sample, in the whole-content mode the stored whole digests
    // when every file of the size has one. An unchanged tree is answered here in full.
    // Every other file still holds the walk's times in its digest's place, or a whole digest
    // of a size not fully known: it is emptied and read.
    std::vector<TDuplicateFile*> rest;
    ForEachSizeRun(files, [&](std::size_t first, std::size_t last) {
        bool all = true;
        if (NeedsWholeRead(FWhole, files[first]->FileSize))
            for (std::size_t i = first; i < last && all; ++i)
                all = !files[i]->Md5.Empty();
        for (std::size_t i = first; i < last; ++i)
            if (all && !files[i]->Md5.Empty()) {
                taken(*files[i]);
            } else {
                files[i]->Md5 = {};
                rest.push_back(files[i]);
            }
    });
    return rest;
}
