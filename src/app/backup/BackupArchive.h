// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/PinnedFile.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct zip;
class TArchiveFileSource;

/// The backup archive written before a permanent deletion: a ZIP file (ZIP64 where sizes need
/// it) whose entries are named by the files' full paths; folder entries ("/path/") stand only
/// for folders a deletion of whole folders leaves without any file below them. Files whose
/// content is already compressed (photos, videos, music, archives) are stored as they are;
/// the rest is deflated at a moderate level. Each entry carries the file's modification time
/// to the second in an extended-timestamp field besides the two-second DOS time.
///
/// The archive is written under a temporary name beside its final one, flushed to disk and
/// only then renamed, so a name of the form TRK<days>.bak always stands for a complete
/// archive: a failure or a crash leaves nothing that the backup manager lists. The temporary
/// names carry the process ID, so the next start can remove what a killed run left. Deletion
/// worker only; one object per backup.
class TBackupArchive final {
public:
    enum TAddResult {
        arAdded,   ///< noted; its content is read by Save
        arLeftOut, ///< nothing exists at the path: not an error, the file is not in the archive
        arFailed,  ///< the backup cannot succeed (see ErrorText)
    };

    /// FileName is the final name; a set Stop cancels Save between two blocks.
    explicit TBackupArchive(std::string FileName, const std::atomic<bool>* Stop = nullptr);
    ~TBackupArchive();
    TBackupArchive(const TBackupArchive&) = delete;
    TBackupArchive& operator=(const TBackupArchive&) = delete;

    /// Starts the archive; fails when the folder is missing (it is not created here).
    bool Open();
    /// Notes the file that has the identity Expected (device and inode, as scanned); Written
    /// is called during Save once its content is in the archive. The file is reached without
    /// following a link on its path, when noted and again when Save reads it; another file
    /// or a link on its path then fails the archive.
    TAddResult AddFile(const std::string& Path, const platform::TFileIdentity& Expected,
                       std::function<void()> Written = {});
    /// The same for whatever file stands at Path now: Save reads that file and no other.
    TAddResult AddFile(const std::string& Path, std::function<void()> Written = {});
    /// Notes an empty folder by its full path, so that a restore brings it back; a folder
    /// entry alone does not make an archive worth writing.
    bool AddFolder(const std::string& Path);
    /// Writes the archive, reading every noted file, and gives it its final name. An archive
    /// without entries is not written at all, and that is a success.
    bool Save();

    const std::string& FileName() const { return FFileName; }
    /// True once Save has put an archive under FileName.
    bool Written() const { return FWritten; }
    /// The failure's text: a path and the system's or the library's reason.
    const std::string& ErrorText() const { return FErrorText; }

    /// "<Folder>/TRK<Now as days since 1899-12-30, 8 decimals>.bak", the decimal separator
    /// being the user's (the backup manager reads the number back with it).
    static std::string BackupFileName(const std::string& Folder, double Now,
                                      const std::string& DecimalSeparator);
    /// True for names whose content is compressed already, which gains nothing from deflate.
    static bool IsCompressedType(const std::string& Path);

private:
    bool Fail(std::string Text);
    bool SetExactTime(std::uint64_t Entry, std::int64_t ModifyTime);
    TAddResult FailToAdd(std::string Text);
    std::string FailureOfSave();
    bool Publish();
    void Discard();

    std::string FFileName;
    std::string FTempName;
    const std::atomic<bool>* FStop;
    zip* FZip = nullptr;
    std::vector<std::unique_ptr<TArchiveFileSource>> FSources;
    bool FWritten = false;
    std::string FErrorText;
};
