// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/DuplicateFile.h"
#include "engine/FolderWalker.h"

#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

class TFileStore;

/// How whole folders are compared.
struct TFolderOptions {
    /// The same contents under other names count as the same folder: at every level the
    /// files are matched by content and the folders by what they hold, names aside.
    bool OtherNames = false;
    /// Folders that hold no file at all (at any depth) form groups of their own; otherwise
    /// they are never listed, since they would match every other empty folder.
    bool EmptyFolders = false;
};

/// A folder below a listed folder, as the walk saw it.
struct TSubFolder {
    std::string Path; ///< full path, ends with '/'
    std::uint64_t Device = 0;
    std::uint64_t Inode = 0;
};

/// What one listed folder holds: every file and every folder below it, as scanned. Two
/// folders of one group pair up file by file: the i-th files of both hold the same content
/// (and, without OtherNames, sit at the same relative path).
struct TFolderContent {
    std::vector<const TDuplicateFile*> Files;
    std::vector<TSubFolder> Folders;
    /// The folder itself.
    std::uint64_t Device = 0;
    std::uint64_t Inode = 0;
    std::string Path; ///< ends with '/'
};

/// The content of each folder row, by the row's record.
using TFolderContents = std::unordered_map<const TDuplicateFile*, TFolderContent>;

/// The folder step of a search: groups folders whose whole content is the same, file for
/// file, from the walk's folders and the whole-content digests of its files.
///
/// A folder takes part only when the walk listed it and everything below it whole, and
/// every file below it has a partner somewhere (a digest, or another name of the same
/// file): a file with no equal anywhere rules out each folder above it. Only the largest
/// matching folders are listed: a group whose folders are exactly the counterparts inside
/// the folders of one other group says nothing new and is left out.
///
/// Each row is a record made in the store: folder path and device of the parent entry,
/// Name the folder's name, FileSize the bytes of all its files, LastTime and CreateTime the
/// newest of its files', Inode the folder's, Md5 a digest of its content.
class TFolderGroups final {
public:
    /// files: every collected record in the order of collection (Order is the index);
    /// second names of one file may lack the digest their first name got.
    TFolderGroups(const TWalkedFolders& walked, const std::vector<TDuplicateFile*>& files,
                  const TFolderOptions& options);
    ~TFolderGroups();

    void Build(TFileStore& store, TDuplicateResult& result, TFolderContents& contents);

private:
    struct TKey {
        std::uint8_t Kind = 0; // 0 none (no partner), 1 empty file, 2 digest, 3 same file
        std::array<std::uint8_t, 16> Bytes{};
    };
    struct TEntry;
    struct TInfo;

    TKey KeyOf(const TDuplicateFile& file) const;
    void SortedEntries(std::uint32_t folder, std::vector<TEntry>& entries) const;
    void Summarise(std::uint32_t folder);
    void Collect(std::uint32_t folder, TFolderContent& content) const;
    std::string_view NameOf(std::uint32_t folder) const;
    TDuplicateFile* RowOf(std::uint32_t folder, TFileStore& store, TFolderContents& contents) const;

    const TWalkedFolders& FWalked;
    const std::vector<TDuplicateFile*>& FFiles;
    TFolderOptions FOptions;
    std::vector<std::vector<std::uint32_t>> FOwnFiles; // indexes into FFiles
    std::vector<std::vector<std::uint32_t>> FChildren;
    std::vector<TInfo> FInfo;
    std::vector<TKey> FKeys; // by file index
};
