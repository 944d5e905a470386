// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/PinnedFile.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

/// True when Path lies in one of Folders (or is one of them). Whole path components only:
/// /a/b protects /a/b/c but never /a/bc. Both sides are normalised lexically first ("." and
/// ".." components, repeated and trailing slashes); links are not followed. An empty or
/// relative folder protects nothing. A folder holding a NUL byte protects what the file
/// system would see, the part before the NUL.
bool InProtectedFolder(std::string_view Path, const std::vector<std::string>& Folders);

/// Path with "." and ".." resolved and repeated or trailing slashes dropped, without asking
/// the file system; "/" stays "/". A ".." above the root stays at the root.
std::string NormalPathLexically(std::string_view Path);

/// The protected folders of one run, decided on what is opened rather than on spelling. Each
/// folder is resolved once, when the object is made: opened following links (a folder given
/// through a link protects the real folder) to its device and inode, and its real path kept
/// beside the given text. A file is protected when its path lies under any of these texts or
/// when its own folder, or any folder above it up to the root, is one of these device and
/// inode pairs, so a bind mount or a link spelling of a protected folder is caught too.
class TProtectedFolders final {
public:
    TProtectedFolders() = default;
    explicit TProtectedFolders(const std::vector<std::string>& Folders);

    bool Empty() const { return FTexts.empty() && FIdentities.empty(); }
    /// The file at the absolute Path: by text, then through its folder opened without
    /// following links (the folder chain) and the file's own identity. Answers for one
    /// folder are remembered, so a long list costs one walk per folder.
    bool Contains(std::string_view Path);
    /// The folder open at FolderFd (a pinned file's folder), walked up with ".." to the root.
    bool IsProtected(int FolderFd) const;
    /// The text check alone, against the given and the real spellings.
    bool ContainsByText(std::string_view Path) const;

private:
    bool IsProtectedIdentity(const platform::TFileIdentity& Identity) const;

    std::vector<std::string> FTexts;
    std::vector<platform::TFileIdentity> FIdentities;
    std::unordered_map<std::string, bool> FFolderAnswers;
};
