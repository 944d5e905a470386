// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/FolderGroups.h"

#include "engine/FileStore.h"
#include "engine/Md5Context.h"
#include "engine/TextCompare.h"

#include <algorithm>
#include <cstring>
#include <numeric>

// One item of a folder's listing, either one of its own files or one of its direct subfolders,
// carrying what SortedEntries orders by and what Summarise feeds into the digest.
struct TFolderGroups::TEntry {
    bool Folder;
    std::string_view Name;
    std::int64_t Size;
    TKey Key;            // a file's key, or a folder's content digest (Kind 4)
    std::uint32_t Index; // file index or folder index
};

// A folder's totals over everything below it. Digest stays all zero unless Ok, and Ok holds only
// when the folder and every folder below it were listed whole and every file below has a key of a
// kind other than 0.
struct TFolderGroups::TInfo {
    std::array<std::uint8_t, 16> Digest{};
    std::int64_t Bytes = 0;
    std::uint64_t Files = 0;
    TDateTime Newest = 0;
    TDateTime NewestCreate = 0;
    bool Ok = false;
};

namespace {

// Orders 16-byte keys byte by byte, so sorting by it puts equal digests next to each other.
bool KeyLess(const std::array<std::uint8_t, 16>& a, const std::array<std::uint8_t, 16>& b) {
    return std::memcmp(a.data(), b.data(), a.size()) < 0;
}

} // namespace

TFolderGroups::TFolderGroups(const TWalkedFolders& walked,
                             const std::vector<TDuplicateFile*>& files,
                             const TFolderOptions& options)
    : FWalked(walked), FFiles(files), FOptions(options) {
    const std::size_t count = walked.Folders.size();
    FOwnFiles.resize(count);
    FChildren.resize(count);
    FInfo.resize(count);
    // A file lands in the folder the walk placed it in, found through its Order, which is its
    // index in files.
    for (std::uint32_t i = 0; i < files.size(); ++i)
        FOwnFiles[walked.FolderOf[files[i]->Order]].push_back(i);
    // A negative Parent marks a location's top folder, which has no parent entry.
    for (std::uint32_t i = 0; i < count; ++i)
        if (walked.Folders[i].Parent >= 0)
            FChildren[static_cast<std::size_t>(walked.Folders[i].Parent)].push_back(i);

    // Names of one file vouch for each other; a second name takes its first name's digest.
    FKeys.resize(files.size());
    // File indexes sorted by device and inode, so that every name of one file, hard links
    // included, forms one run.
    std::vector<std::uint32_t> byFile(files.size());
    std::iota(byFile.begin(), byFile.end(), 0u);
    std::sort(byFile.begin(), byFile.end(), [&](std::uint32_t a, std::uint32_t b) {
        const TDuplicateFile &fa = *files[a], &fb = *files[b];
        if (fa.Device() != fb.Device())
            return fa.Device() < fb.Device();
        return fa.Inode < fb.Inode;
    });
    for (std::size_t first = 0; first < byFile.size();) {
        std::size_t last = first + 1;
        const TDuplicateFile& head = *files[byFile[first]];
        while (last < byFile.size() && files[byFile[last]]->Device() == head.Device() &&
               files[byFile[last]]->Inode == head.Inode)
            ++last;
        // A run's key is set from the first name that settles it: Kind 1 for an empty file, Kind 2
        // for a name that carries a digest. Empty files need no digest to match each other.
        TKey key;
        for (std::size_t i = first; i < last; ++i) {
            const TDuplicateFile& file = *files[byFile[i]];
            if (file.FileSize == 0) {
                key.Kind = 1;
                break;
            }
            if (!file.Md5.Empty()) {
                key.Kind = 2;
                key.Bytes = file.Md5.Bytes();
                break;
            }
        }
        // A file with no digest but several names is keyed by its own inode and device, so its
        // names match each other in different folders. A single name with no digest keeps Kind 0,
        // which rules out every folder above it.
        if (key.Kind == 0 && last - first > 1) {
            key.Kind = 3;
            std::memcpy(key.Bytes.data(), &head.Inode, 8);
            const std::uint64_t device = head.Device();
            std::memcpy(key.Bytes.data() + 8, &device, 8);
        }
        for (std::size_t i = first; i < last; ++i)
            FKeys[byFile[i]] = key;
        first = last;
    }
}

TFolderGroups::~TFolderGroups() = default;

// For a subfolder the text is "name/". For a location it is the whole path, so "/home/x/" becomes
// "/home/x" and then "x". For "/" the result is empty.
std::string_view TFolderGroups::NameOf(std::uint32_t folder) const {
    // A folder below a location holds its own name; a location its whole path.
    const TFolderEntry& entry = *FWalked.Folders[folder].Entry;
    std::string_view path(entry.Text, entry.TextLength());
    if (path.size() > 1)
        path.remove_suffix(1);
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The order built here is the one Summarise digests and Collect lists, which is why the i-th files
// of two folders in one group correspond. Children must already be summarised, since their Digest
// and Bytes are read.
void TFolderGroups::SortedEntries(std::uint32_t folder, std::vector<TEntry>& entries) const {
    entries.clear();
    for (const std::uint32_t file : FOwnFiles[folder])
        entries.push_back({false, FFiles[file]->Name, FFiles[file]->FileSize, FKeys[file], file});
    for (const std::uint32_t child : FChildren[folder]) {
        TKey key;
        key.Kind = 4;
        key.Bytes = FInfo[child].Digest;
        entries.push_back({true, NameOf(child), FInfo[child].Bytes, key, child});
    }
    if (FOptions.OtherNames) {
        // With OtherNames, files come before folders, then entries are ordered by size and key, so
        // matching contents line up whatever they are called. The name only breaks ties.
        std::sort(entries.begin(), entries.end(), [](const TEntry& a, const TEntry& b) {
            if (a.Folder != b.Folder)
                return b.Folder;
            if (a.Size != b.Size)
                return a.Size < b.Size;
            if (a.Key.Kind != b.Key.Kind)
                return a.Key.Kind < b.Key.Kind;
            if (a.Key.Bytes != b.Key.Bytes)
                return KeyLess(a.Key.Bytes, b.Key.Bytes);
            return a.Name < b.Name; // equal contents pair in any order; keep it stable
        });
    } else {
        // Names are compared as bytes: two names that differ only in case are two names.
        std::sort(entries.begin(), entries.end(), [](const TEntry& a, const TEntry& b) {
            // On an equal name, a file comes before a folder.
            return a.Name != b.Name ? a.Name < b.Name : b.Folder;
        });
    }
}

// Folds in the folder's own files and its children's totals, which must already be final. A folder
// that is not Ok keeps a zero digest and never becomes a candidate.
void TFolderGroups::Summarise(std::uint32_t folder) {
    TInfo& info = FInfo[folder];
    info.Ok = FWalked.Folders[folder].Complete;
    for (const std::uint32_t file : FOwnFiles[folder]) {
        const TDuplicateFile& record = *FFiles[file];
        info.Ok = info.Ok && FKeys[file].Kind != 0;
        info.Bytes += record.FileSize;
        ++info.Files;
        info.Newest = std::max(info.Newest, record.LastTime);
        info.NewestCreate = std::max(info.NewestCreate, record.CreateTime);
    }
    for (const std::uint32_t child : FChildren[folder]) {
        const TInfo& below = FInfo[child];
        info.Ok = info.Ok && below.Ok;
        info.Bytes += below.Bytes;
        info.Files += below.Files;
        info.Newest = std::max(info.Newest, below.Newest);
        info.NewestCreate = std::max(info.NewestCreate, below.NewestCreate);
    }
    if (!info.Ok)
        return;
    std::vector<TEntry> entries;
    SortedEntries(folder, entries);
    TMd5Context md5;
    for (const TEntry& entry : entries) {
        // The type byte keeps a file apart from a folder of the same size and key.
        const char type = entry.Folder ? 'd' : 'f';
        md5.Update(&type, 1);
        md5.Update(&entry.Size, sizeof entry.Size);
        if (!FOptions.OtherNames) {
            // The length prefix keeps the names "ab" then "c" from hashing the same as "a" then
            // "bc".
            const std::uint64_t length = entry.Name.size();
            md5.Update(&length, sizeof length);
            md5.Update(entry.Name.data(), entry.Name.size());
        }
        md5.Update(&entry.Key.Kind, 1);
        md5.Update(entry.Key.Bytes.data(), entry.Key.Bytes.size());
    }
    info.Digest = md5.Final().Bytes();
}

// Walks in the digest's order, adding each subfolder before what it holds, down to every depth.
void TFolderGroups::Collect(std::uint32_t folder, TFolderContent& content) const {
    std::vector<TEntry> entries;
    SortedEntries(folder, entries);
    for (const TEntry& entry : entries) {
        if (entry.Folder) {
            const TWalkedFolder& below = FWalked.Folders[entry.Index];
            content.Folders.push_back({below.Path(), below.Device, below.Inode});
            Collect(entry.Index, content);
        } else {
            content.Files.push_back(FFiles[entry.Index]);
        }
    }
}

void TFolderGroups::Build(TFileStore& store, TDuplicateResult& result, TFolderContents& contents) {
    const auto count = static_cast<std::uint32_t>(FWalked.Folders.size());
    // Children come after their parent in the walk's order, so backwards is bottom-up.
    for (std::uint32_t i = count; i-- > 0;)
        Summarise(i);

    std::vector<std::uint32_t> candidates;
    // Folders with no file at any depth take part only with EmptyFolders, since they all match
    // each other.
    for (std::uint32_t i = 0; i < count; ++i)
        if (FInfo[i].Ok && (FInfo[i].Files > 0 || FOptions.EmptyFolders) &&
            FWalked.Folders[i].Entry->Length > 1) // not the root folder
            candidates.push_back(i);
    const auto sameContent = [&](std::uint32_t a, std::uint32_t b) {
        return FInfo[a].Bytes == FInfo[b].Bytes && FInfo[a].Files == FInfo[b].Files &&
               FInfo[a].Digest == FInfo[b].Digest;
    };
    std::sort(candidates.begin(), candidates.end(), [&](std::uint32_t a, std::uint32_t b) {
        const TInfo &ia = FInfo[a], &ib = FInfo[b];
        if (ia.Bytes != ib.Bytes)
            return ia.Bytes < ib.Bytes;
        if (ia.Files != ib.Files)
            return ia.Files < ib.Files;
        if (ia.Digest != ib.Digest)
            return KeyLess(ia.Digest, ib.Digest);
        // Equal content is ordered by path, so each group's rows come out in a fixed order.
        return CompareText(FWalked.Folders[a].Path(), FWalked.Folders[b].Path()) < 0;
    });

    constexpr std::uint32_t kNone = ~0u;
    std::vector<std::uint32_t> groupOf(count, kNone);
    std::vector<std::vector<std::uint32_t>> groups;
    // Each run of two or more equal candidates becomes a group, and groupOf maps each of its
    // folders to it. A lone folder stays kNone.
    for (std::size_t first = 0; first < candidates.size();) {
        std::size_t last = first + 1;
        while (last < candidates.size() && sameContent(candidates[first], candidates[last]))
            ++last;
        if (last - first >= 2) {
            for (std::size_t i = first; i < last; ++i)
                groupOf[candidates[i]] = static_cast<std::uint32_t>(groups.size());
            groups.emplace_back(candidates.begin() + static_cast<std::ptrdiff_t>(first),
                                candidates.begin() + static_cast<std::ptrdiff_t>(last));
        }
        first = last;
    }

    // A group is implied by its parents' group when its folders are one counterpart inside
    // each folder of that group.
    const auto implied = [&](const std::vector<std::uint32_t>& group) {
        // Example: with the group {A, B}, the group {A/x, B/x} is implied. The group {A/x, A/y} is
        // not, because both parents are A, and the adjacent_find below catches that duplicate
        // parent.
        const std::int32_t firstParent = FWalked.Folders[group.front()].Parent;
        if (firstParent < 0)
            return false;
        const std::uint32_t parentGroup = groupOf[static_cast<std::size_t>(firstParent)];
        // Equal sizes together with distinct parents in that group mean each parent holds exactly
        // one member.
        if (parentGroup == kNone || groups[parentGroup].size() != group.size())
            return false;
        std::vector<std::int32_t> parents;
        for (const std::uint32_t folder : group) {
            const std::int32_t parent = FWalked.Folders[folder].Parent;
            if (parent < 0 || groupOf[static_cast<std::size_t>(parent)] != parentGroup)
                return false;
            parents.push_back(parent);
        }
        std::sort(parents.begin(), parents.end());
        return std::adjacent_find(parents.begin(), parents.end()) == parents.end();
    };

    // Only groups that are not implied become result rows, one row per folder.
    for (const auto& group : groups) {
        if (implied(group))
            continue;
        TDuplicateGroup rows;
        for (const std::uint32_t folder : group)
            rows.push_back(RowOf(folder, store, contents));
        result.push_back(std::move(rows));
    }
}

// A folder's row: a record in the store that names the folder, with its totals, and what it
// holds in contents.
TDuplicateFile* TFolderGroups::RowOf(std::uint32_t folder, TFileStore& store,
                                     TFolderContents& contents) const {
    const TWalkedFolder& walked = FWalked.Folders[folder];
    const TInfo& info = FInfo[folder];
    const std::string_view name = NameOf(folder);
    const std::string path = walked.Path();
    // The parent's path is the folder's path minus its name and slash: "/data/a/b/" with the name
    // "b" gives "/data/a/".
    const std::string_view parent = std::string_view(path).substr(0, path.size() - name.size() - 1);
    TDuplicateFile* row = store.NewRecord();
    row->FolderEntry = store.NewFolder(parent, walked.Device);
    row->Name = store.CopyText(name);
    row->CreateTime = info.NewestCreate;
    row->LastTime = info.Newest;
    row->FileSize = info.Bytes;
    row->Inode = walked.Inode;
    // Order holds the folder index, not a file's place in files.
    row->Order = folder;
    // Md5 carries the content digest, so rows of one group share it.
    row->Md5 = TMd5Digest(info.Digest);
    row->bDel = true;
    // The contents map is keyed by the new row's address, where the folder's file and subfolder
    // lists are filled in.
    TFolderContent& content = contents[row];
    content.Device = walked.Device;
    content.Inode = walked.Inode;
    content.Path = path;
    Collect(folder, content);
    return row;
}
