// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/results/ResultFile.h"

#include "app/RequestBuilder.h"
#include "app/deletion/ProtectedFolders.h"
#include "engine/IsoDateTime.h"
#include "engine/ResultJson.h"
#include "platform/AtomicFile.h"
#include "platform/LocalTime.h"
#include "platform/PinnedFile.h"
#include "platform/UniqueFd.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <unordered_map>

namespace {

// A result of a whole disk is a few hundred megabytes of JSON; far more is not a result.
constexpr std::size_t kMaxResultFile = std::size_t{4} << 30;

double CreationTime(const struct statx& St) {
    // As the scan takes it: the birth time, else the change time.
    if ((St.stx_mask & STATX_BTIME) && St.stx_btime.tv_sec != 0)
        return platform::UnixToLocalDateTime(St.stx_btime.tv_sec, St.stx_btime.tv_nsec);
    return platform::UnixToLocalDateTime(St.stx_ctime.tv_sec, St.stx_ctime.tv_nsec);
}

// Looks at the file again, without following links: true when it is still the regular file
// that was saved (device and inode when known, size, and both times to the second); then the
// record takes its exact identity (Device for its folder entry) and times, those the
// deletion's checks compare with.
bool StillAsSaved(const resultjson::TFileEntry& Entry, TDuplicateFile& Record,
                  std::uint64_t& Device) {
    const platform::TFileIdentity expected{Entry.Device.value_or(0), Entry.Inode.value_or(0)};
    const platform::TPinnedFile pinned = platform::PinFile(Entry.Path, expected);
    if (!pinned.Ok())
        return false;
    struct statx st {};
    if (::statx(pinned.Folder.Get(), pinned.Name.c_str(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT,
                STATX_BASIC_STATS | STATX_BTIME, &st) != 0 ||
        !S_ISREG(st.stx_mode))
        return false;
    const std::uint64_t device = makedev(st.stx_dev_major, st.stx_dev_minor);
    if (device != static_cast<std::uint64_t>(pinned.Stat.st_dev) ||
        st.stx_ino != pinned.Stat.st_ino)
        return false; // replaced between the two looks
    const double lastTime =
        platform::UnixToLocalDateTime(st.stx_mtime.tv_sec, st.stx_mtime.tv_nsec);
    const double createTime = CreationTime(st);
    if (static_cast<std::int64_t>(st.stx_size) != Entry.Size ||
        IsoDateTime(lastTime) != Entry.Modified ||
        (!Entry.Created.empty() && IsoDateTime(createTime) != Entry.Created))
        return false;
    Device = device;
    Record.Inode = st.stx_ino;
    Record.LastTime = lastTime;
    Record.CreateTime = createTime;
    return true;
}

// Reads the document without ever blocking (a FIFO at the path) and says what stands there
// when it is not a regular file.
bool ReadResultText(const std::string& Path, std::string& Text, std::string& Error) {
    const TUniqueFd fd(::open(Path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (!fd.Valid()) {
        Error = std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0) {
        Error = std::strerror(errno);
        return false;
    }
    if (S_ISDIR(st.st_mode)) {
        Error = "is a folder, not a result file";
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        Error = "is not a regular file";
        return false;
    }
    if (static_cast<std::uint64_t>(st.st_size) > kMaxResultFile) {
        Error = "is too large to be a result";
        return false;
    }
    Text.reserve(static_cast<std::size_t>(st.st_size));
    if (platform::ReadAll(fd.Get(), Text, kMaxResultFile))
        return true;
    Error = errno == EFBIG ? "is too large to be a result" : std::strerror(errno);
    return false;
}

} // namespace

bool SaveResultFile(const std::string& Path, std::span<const TItemRow> Rows, TDuplicateType Mode,
                    const std::vector<std::string>& ProtectedFolders, std::string& Error) {
    nlohmann::ordered_json document = {{"mode", resultjson::ModeName(Mode)}};
    if (!ProtectedFolders.empty()) {
        auto folders = nlohmann::ordered_json::array();
        for (const std::string& folder : ProtectedFolders)
            folders.push_back(resultjson::PathJson(folder));
        document["protected"] = std::move(folders);
    }
    auto groups = nlohmann::ordered_json::array();
    for (std::size_t i = 0; i < Rows.size(); ++i) {
        if (i == 0 || Rows[i].Group != Rows[i - 1].Group)
            groups.push_back(nlohmann::ordered_json::array());
        groups.back().push_back(
            resultjson::FileJson(*Rows[i].DupFile, Mode, Rows[i].Checked && !Rows[i].Protected));
    }
    document["groups"] = std::move(groups);
    if (!platform::WriteFileAtomically(Path, resultjson::Dump(document) + "\n")) {
        Error = Path + ": " + std::strerror(errno ? errno : EIO);
        return false;
    }
    return true;
}

std::vector<TItemRow> TLoadedResult::ItemRows() const {
    std::vector<TItemRow> rows = ItemRowsOf(Result);
    for (std::size_t index = 0; index < rows.size(); ++index) {
        TItemRow& row = rows[index];
        const bool refused = index < Refused.size() && !Refused[index].empty();
        // A refused group is no group: no run may touch it, whatever is ticked later.
        row.Protected = refused || InProtectedFolder(row.DupFile->FileName(), ProtectedFolders);
        row.Checked = index < Checked.size() && Checked[index] && !row.Protected && !refused &&
                      !(index < Changed.size() && Changed[index]);
    }
    return rows;
}

bool LoadResultFile(const std::string& Path, TLoadedResult& Out, std::string& Error) {
    Out = TLoadedResult();
    std::string text;
    if (!ReadResultText(Path, text, Error)) {
        Error = Path + ": " + Error;
        return false;
    }
    resultjson::TDocument document;
    if (!resultjson::ParseDocument(text, document, Error)) {
        Error = Path + ": " + Error;
        return false;
    }
    text = std::string();
    TLoadedResult loaded;
    loaded.Mode = document.Mode;
    loaded.ProtectedFolders = document.Protected;
    // One entry per folder and device, the devices of a folder sharing its text.
    std::unordered_map<std::string_view, std::string_view> texts;
    std::map<std::pair<const char*, std::uint64_t>, const TFolderEntry*> entries;
    const auto entryOf = [&](std::string_view folder, std::uint64_t device) {
        auto [stored, newText] = texts.try_emplace(folder);
        if (newText)
            stored->second = loaded.Folders.emplace_back(folder);
        const auto [entry, added] = entries.try_emplace({stored->second.data(), device});
        if (added)
            entry->second = &loaded.FolderEntries.emplace_back(TFolderEntry{
                stored->second.data(), device, static_cast<std::uint32_t>(stored->second.size())});
        return entry->second;
    };
    std::uint32_t order = 0;
    for (std::size_t g = 0; g < document.Groups.size(); ++g) {
        const std::vector<resultjson::TFileEntry>& group = document.Groups[g];
        if (group.empty())
            continue;
        const std::string& fault = document.Faults[g];
        if (!fault.empty())
            loaded.RefusedGroups.push_back({loaded.Result.size(), fault, group.front().Path});
        TDuplicateGroup& files = loaded.Result.emplace_back();
        for (const resultjson::TFileEntry& entry : group) {
            const auto [folder, name] = platform::SplitFolderName(entry.Path);
            TDuplicateFile& record = loaded.Records.emplace_back();
            record.Name = loaded.Names.emplace_back(name).c_str();
            record.FileSize = entry.Size;
            record.LastTime = ParseIsoDateTime(entry.Modified).value_or(0);
            record.CreateTime = ParseIsoDateTime(entry.Created).value_or(0);
            record.Inode = entry.Inode.value_or(0);
            record.Order = order++;
            record.Md5 = resultjson::DigestOfText(entry.Md5);
            record.bDel = false;
            std::uint64_t device = entry.Device.value_or(0);
            // A refused group is shown as it was saved and never ticked.
            const bool same = fault.empty() && StillAsSaved(entry, record, device);
            record.FolderEntry = entryOf(folder, device);
            files.push_back(&record);
            loaded.Changed.push_back(!same);
            loaded.Checked.push_back(same && entry.Checked);
            loaded.TickedWhenSaved.push_back(entry.Checked);
            loaded.Refused.push_back(fault);
        }
    }
    Out = std::move(loaded);
    return true;
}
