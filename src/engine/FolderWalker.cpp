// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/FolderWalker.h"

#include "engine/FileStore.h"
#include "engine/FolderBelow.h"
#include "engine/PathList.h"
#include "engine/ProgressPoster.h"
#include "platform/FileSystems.h"
#include "platform/LocalTime.h"
#include "platform/PinnedFile.h"

#include <algorithm>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>
#include <unordered_set>

namespace {

constexpr std::size_t kDentBufferSize = 64 * 1024;

struct linux_dirent64 {
    ino64_t d_ino;
    off64_t d_off;
    unsigned short d_reclen;
    unsigned char d_type;
    char d_name[];
};

struct TFileId {
    std::uint64_t Dev;
    std::uint64_t Ino;
    bool operator==(const TFileId&) const = default;
};

struct TFileIdHash {
    std::size_t operator()(const TFileId& id) const {
        return std::hash<std::uint64_t>()(id.Ino * 0x9E3779B97F4A7C15ull ^ id.Dev);
    }
};

std::string_view WithoutTrailingSlash(std::string_view path) {
    if (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    return path;
}

// The real path of a location, without links, "." or ".."; as given when it does not
// resolve (its open then fails as it would have).
std::string RealPath(const std::string& path) {
    std::unique_ptr<char, decltype(&std::free)> real(realpath(path.c_str(), nullptr), &std::free);
    return real ? std::string(real.get()) : std::string(WithoutTrailingSlash(path));
}

double CreationTime(const struct statx& st) {
    // Birth time 0 means the file system did not record it; fall back to the change time.
    if ((st.stx_mask & STATX_BTIME) && st.stx_btime.tv_sec != 0)
        return platform::UnixToLocalDateTime(st.stx_btime.tv_sec, st.stx_btime.tv_nsec);
    return platform::UnixToLocalDateTime(st.stx_ctime.tv_sec, st.stx_ctime.tv_nsec);
}

} // namespace

struct TFolderWalker::TLocation {
    std::string Path; // real, ends with '/'
    TUniqueFd Fd;     // opened without following links; every folder below is opened from it
};

struct TFolderWalker::TDirNode {
    // Its entry in the store: its name, its parent's entry, its device (the parent's until
    // it is entered).
    TFolderEntry* Entry = nullptr;
    // The folders found in it, in listing order; each says how many of its files came before.
    TDirNode** Children = nullptr;
    // Its records: Files of them, the first First, made one after the other in the store
    // of thread Thread.
    TDuplicateFile* First = nullptr;
    std::uint64_t Dev = 0;
    std::uint64_t Ino = 0;
    std::uint32_t ChildCount = 0;
    std::uint32_t FilesBefore = 0; // in the parent's listing
    std::uint32_t Thread = 0;
    std::uint32_t Files = 0;
    std::uint32_t Location = 0;
    bool Root = false;
    bool Complete = false; // listed whole, nothing left out
};

struct TFolderWalker::TThreadState {
    explicit TThreadState(std::uint32_t index) : Index(index) {}
    std::uint32_t Index;
    // Records and their names only, so that they can be stepped through in the order made
    // (TFileStore::RecordAfter); adopted by the search.
    TFileStore Store;
    TFileStore Folders;        // folder entries and their names: adopted by the search
    TFileStore Scaffold;       // folder nodes and their lists of folders: gone once stitched
    std::size_t Made = 0;      // records made
    std::size_t ListStart = 0; // records made before the folder being listed
    std::vector<TDirNode*> NewFolders;
    std::unique_ptr<char[]> Dents = std::make_unique<char[]>(kDentBufferSize);
};

// Folders waiting to be listed. LIFO, so the walk stays close to depth first and its
// folders close together on disk.
class TFolderWalker::TTaskQueue {
public:
    explicit TTaskQueue(std::vector<TDirNode*> roots) : FStack(std::move(roots)) {
        std::reverse(FStack.begin(), FStack.end());
        FPending = FStack.size();
    }

    TDirNode* Pop() {
        std::unique_lock lock(FLock);
        FReady.wait(lock, [&] { return !FStack.empty() || FPending == 0; });
        if (FStack.empty())
            return nullptr;
        TDirNode* node = FStack.back();
        FStack.pop_back();
        return node;
    }

    // Called once per popped node with the folders found in it, in listing order.
    void Done(std::vector<TDirNode*>& children) {
        std::lock_guard lock(FLock);
        FStack.insert(FStack.end(), children.rbegin(), children.rend());
        FPending += children.size();
        --FPending;
        if (FPending == 0 || !children.empty())
            FReady.notify_all();
        children.clear();
    }

private:
    std::mutex FLock;
    std::condition_variable FReady;
    std::vector<TDirNode*> FStack;
    std::size_t FPending = 0;
};

// Folders already entered, by device and inode, so that a bind mount or a location
// reached twice is walked once.
class TFolderWalker::TClaimSet {
public:
    bool Claim(const TFileId& id) {
        std::lock_guard lock(FLock);
        return FClaimed.insert(id).second;
    }

private:
    std::mutex FLock;
    std::unordered_set<TFileId, TFileIdHash> FClaimed;
};

TFolderWalker::TFolderWalker(const TWalkOptions& options, const std::atomic<std::int32_t>& stop,
                             TProgressPoster& poster)
    : FOptions(options), FStop(stop), FPoster(poster) {
    std::vector<std::string> real;
    for (const auto& given : FOptions.Locations) {
        real.push_back(RealPath(given));
        FResolved.emplace_back(WithoutTrailingSlash(given), real.back());
    }
    // Two locations may be one folder, or nested, only once resolved.
    RemoveNestedPaths(real);
    for (auto& path : real) {
        TLocation location;
        location.Path = std::move(path);
        if (location.Path.empty() || location.Path.back() != '/')
            location.Path += '/';
        FLocations.push_back(std::move(location));
    }

    for (const auto& excluded : FOptions.ExcludeFolders)
        for (auto& form : Spellings(excluded))
            FExcludeFolders.emplace_back(WithoutTrailingSlash(form));
}

TFolderWalker::~TFolderWalker() = default;

// path as given, and as the walk spells it when it lies inside a location that resolved
// to another path: excluded folders are usually given the way the location was.
std::vector<std::string> TFolderWalker::Spellings(const std::string& path) const {
    std::vector<std::string> forms{path};
    if (path.empty())
        return forms;
    for (const auto& [given, real] : FResolved) {
        if (given == real || !PathLiesInside(path, given))
            continue;
        const std::string rest = path.substr(given.size());
        forms.push_back(real == "/" && !rest.empty() ? rest : real + rest);
    }
    return forms;
}

bool TFolderWalker::IsExcluded(const std::string& path) const {
    const std::string_view bare = WithoutTrailingSlash(path);
    for (const auto& excluded : FExcludeFolders)
        if (excluded == bare)
            return true;
    return platform::IsTrashFolder(bare);
}

bool TFolderWalker::IsFiltered(std::string_view name, std::int64_t size) const {
    if (size < FOptions.BeginSize)
        return true;
    if (FOptions.EndSize >= 0 && size > FOptions.EndSize)
        return true;
    if (!FOptions.IncludeMasks.empty() && !MatchesAnyMask(FOptions.IncludeMasks, name))
        return true;
    return MatchesAnyMask(FOptions.ExcludeMasks, name);
}

void TFolderWalker::Run(std::vector<TDuplicateFile*>& files, TFileStore& store) {
    const unsigned threads = std::max(1u, FOptions.Threads);
    for (unsigned i = 0; i < threads; ++i)
        FStates.push_back(std::make_unique<TThreadState>(i));

    std::vector<TDirNode*> roots;
    for (std::size_t i = 0; i < FLocations.size(); ++i) {
        TLocation& location = FLocations[i];
        location.Fd = platform::OpenFolderNoFollow(location.Path);
        auto* node = new (FStates[0]->Scaffold.NewArray<TDirNode>(1)) TDirNode{};
        node->Entry = FStates[0]->Folders.NewFolderEntry(
            std::string_view(FStates[0]->Folders.CopyText(location.Path), location.Path.size()), 0);
        node->Location = static_cast<std::uint32_t>(i);
        node->Root = true;
        roots.push_back(node);
    }

    FQueue = std::make_unique<TTaskQueue>(roots);
    FClaims = std::make_unique<TClaimSet>();
    std::vector<std::thread> helpers;
    for (unsigned i = 1; i < threads; ++i)
        helpers.emplace_back([this, i] { WalkThread(*FStates[i]); });
    WalkThread(*FStates[0]);
    for (auto& t : helpers)
        t.join();
    // Not needed for laying out the order, which takes the work list's memory.
    FClaims.reset();
    FQueue.reset();

    Stitch(roots, files);
    for (auto& state : FStates) {
        store.Adopt(state->Store);
        store.Adopt(state->Folders);
    }
    FStates.clear();
}

void TFolderWalker::WalkThread(TThreadState& state) {
    while (TDirNode* node = FQueue->Pop()) {
        ScanFolder(*node, state);
        FQueue->Done(state.NewFolders);
    }
}

void TFolderWalker::ScanFolder(TDirNode& node, TThreadState& state) {
    if (FStop.load(std::memory_order_seq_cst) > 0)
        return;
    std::string path = node.Entry->Path();
    if (path.size() > 1)
        path.pop_back();
    if (IsExcluded(path))
        return;

    if (FOptions.BeforeOpen)
        FOptions.BeforeOpen(path);
    // A folder whose path is too long to be opened by name later is left out, as open()
    // would have left it.
    const TLocation& location = FLocations[node.Location];
    const TUniqueFd fd =
        path.size() >= PATH_MAX
            ? TUniqueFd()
            : OpenFolderBelow(location.Fd.Get(), WithoutTrailingSlash(std::string_view(path).substr(
                                                     std::min(path.size(), location.Path.size()))));
    struct stat st {};
    if (fd.Get() >= 0 && fstat(fd.Get(), &st) == 0) {
        const auto dev = static_cast<std::uint64_t>(st.st_dev);
        struct statfs fs {};
        // Until entered, a folder's entry holds its parent's device.
        const bool crossesMount = node.Root || dev != node.Entry->Device;
        if (crossesMount && fstatfs(fd.Get(), &fs) == 0 && platform::IsPseudoFileSystem(fs.f_type))
            return;
        if (!FClaims->Claim({dev, static_cast<std::uint64_t>(st.st_ino)}))
            return;
        node.Dev = dev;
        node.Entry->Device = dev;
        node.Ino = static_cast<std::uint64_t>(st.st_ino);
        ListFolder(fd.Get(), dev, node, state);
        // A mount point inside a folder is no part of that folder's content.
        node.Complete = node.Complete && !(crossesMount && !node.Root);
    }
    FPoster.PostCount(spCountFiles, FCollected);
}

void TFolderWalker::ListFolder(int fd, std::uint64_t dev, TDirNode& node, TThreadState& state) {
    node.Thread = state.Index;
    state.ListStart = state.Made;
    bool whole = true;
    for (;;) {
        const long bytes = syscall(SYS_getdents64, fd, state.Dents.get(), kDentBufferSize);
        if (bytes < 0)
            whole = false;
        if (bytes <= 0)
            break;
        for (long pos = 0; pos < bytes;) {
            const auto* entry = reinterpret_cast<const linux_dirent64*>(state.Dents.get() + pos);
            pos += entry->d_reclen;
            const char* name = entry->d_name;
            if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
                continue;
            switch (entry->d_type) {
            case DT_DIR:
                AddFolder(name, dev, node, state);
                break;
            case DT_REG:
            case DT_UNKNOWN:
                whole = AddFile(fd, name, entry->d_type, dev, node, state) && whole;
                break;
            default: // links, devices, pipes and sockets are not files to compare
                whole = false;
                break;
            }
        }
    }
    node.Complete = whole;
    node.Files = static_cast<std::uint32_t>(state.Made - state.ListStart);
    node.ChildCount = static_cast<std::uint32_t>(state.NewFolders.size());
    node.Children = state.Scaffold.NewArray<TDirNode*>(node.ChildCount);
    std::copy(state.NewFolders.begin(), state.NewFolders.end(), node.Children);
}

void TFolderWalker::AddFolder(const char* name, std::uint64_t dev, TDirNode& parent,
                              TThreadState& state) {
    const std::size_t nameLength = std::strlen(name);
    // Only the name is kept: the path is the parent's entry's followed by it.
    char* text = static_cast<char*>(state.Folders.Allocate(nameLength + 1, 1));
    std::memcpy(text, name, nameLength);
    text[nameLength] = '/';

    auto* child = new (state.Scaffold.NewArray<TDirNode>(1)) TDirNode{};
    child->Entry =
        state.Folders.NewFolderEntry(std::string_view(text, nameLength + 1), dev, parent.Entry);
    child->Location = parent.Location;
    child->FilesBefore = static_cast<std::uint32_t>(state.Made - state.ListStart);
    state.NewFolders.push_back(child);
}

// False when the entry was left out.
bool TFolderWalker::AddFile(int dirFd, const char* name, unsigned char type, std::uint64_t dev,
                            TDirNode& node, TThreadState& state) {
    // The masks need no system call; test them before asking for the file's data.
    const bool masked = !FOptions.IncludeMasks.empty() || !FOptions.ExcludeMasks.empty();
    if (type == DT_REG && masked && IsFiltered(name, FOptions.BeginSize))
        return false;

    struct statx st {};
    constexpr unsigned mask =
        STATX_TYPE | STATX_MODE | STATX_INO | STATX_SIZE | STATX_MTIME | STATX_CTIME | STATX_BTIME;
    if (statx(dirFd, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | AT_STATX_DONT_SYNC, mask, &st) !=
        0)
        return false;
    if (S_ISDIR(st.stx_mode) && type == DT_UNKNOWN) {
        AddFolder(name, dev, node, state);
        return true;
    }
    if (!S_ISREG(st.stx_mode))
        return false;
    const auto size = static_cast<std::int64_t>(st.stx_size);
    if (IsFiltered(name, size))
        return false;

    // A file bind-mounted here from another file system keeps its own device: it gets an
    // entry of its own, as the device and inode checks before every later step need it.
    const std::uint64_t device = makedev(st.stx_dev_major, st.stx_dev_minor);
    const TFolderEntry* folder = node.Entry;
    if (device != dev)
        folder = state.Folders.NewFolderEntry(
            std::string_view(node.Entry->Text, node.Entry->TextLength()), device,
            node.Entry->Parent);

    TDuplicateFile* record = state.Store.NewRecord();
    record->FolderEntry = folder;
    record->Name = state.Store.CopyText(name);
    record->CreateTime = CreationTime(st);
    record->LastTime = platform::UnixToLocalDateTime(st.stx_mtime.tv_sec, st.stx_mtime.tv_nsec);
    record->FileSize = size;
    record->Inode = st.stx_ino;
    record->bDel = true;
    if (FOptions.KeepStamps)
        record->KeepStamp(st.stx_mtime.tv_sec * std::int64_t{1'000'000'000} + st.stx_mtime.tv_nsec,
                          st.stx_ctime.tv_sec * std::int64_t{1'000'000'000} + st.stx_ctime.tv_nsec);
    ++state.Made;
    if (!node.First)
        node.First = record;
    FCollected.fetch_add(1, std::memory_order_relaxed);
    // A file bind-mounted from elsewhere is no part of the folder's own content.
    return device == dev;
}

void TFolderWalker::Stitch(std::vector<TDirNode*>& roots, std::vector<TDuplicateFile*>& files) {
    TWalkedFolders* walked = FOptions.Folders;
    const auto noteFolder = [&](const TDirNode* node, std::int32_t parent) {
        if (!walked)
            return std::uint32_t{0};
        TWalkedFolder folder;
        folder.Entry = node->Entry;
        folder.Device = node->Dev;
        folder.Inode = node->Ino;
        folder.Parent = parent;
        folder.Complete = node->Complete;
        walked->Folders.push_back(folder);
        return static_cast<std::uint32_t>(walked->Folders.size() - 1);
    };
    // The records in a depth-first walk, a folder's files and folders in listing order;
    // place(frame, to) takes the folder's records up to its to-th.
    struct TFrame {
        const TDirNode* Node;
        TDuplicateFile* Next; // the folder's next record to place
        std::uint32_t Placed; // its records placed so far
        std::uint32_t NextChild;
        std::uint32_t Index; // in walked->Folders
    };
    const auto place = [&](TFrame& frame, std::uint32_t to) {
        const TFileStore& made = FStates[frame.Node->Thread]->Store;
        for (; frame.Placed < to; ++frame.Placed) {
            TDuplicateFile* record = frame.Next;
            record->Order = static_cast<std::uint32_t>(files.size());
            files.push_back(record);
            if (walked)
                walked->FolderOf.push_back(frame.Index);
            if (frame.Placed + 1 < frame.Node->Files)
                frame.Next = made.RecordAfter(record);
        }
    };
    std::size_t total = 0;
    for (const auto& state : FStates)
        total += state->Made;
    files.reserve(files.size() + total);
    std::vector<TFrame> stack;
    for (const TDirNode* root : roots) {
        stack.push_back({root, root->First, 0, 0, noteFolder(root, -1)});
        while (!stack.empty()) {
            TFrame& frame = stack.back();
            const TDirNode* node = frame.Node;
            if (frame.NextChild == node->ChildCount) {
                place(frame, node->Files);
                stack.pop_back();
                continue;
            }
            const TDirNode* child = node->Children[frame.NextChild++];
            place(frame, child->FilesBefore);
            const std::uint32_t index = noteFolder(child, static_cast<std::int32_t>(frame.Index));
            stack.push_back({child, child->First, 0, 0, index});
        }
    }
}
