// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/deletion/HardLinkStep.h"

#include "app/deletion/TemporaryNames.h"
#include "config/LangText.h"

#include <cerrno>
#include <cstring>
#include <map>
#include <optional>
#include <sys/xattr.h>
#include <unistd.h>

// Asks the guard for the kept copy, asks the user when the attributes the file would take from it
// differ, then replaces the file with a link to it. Every result after the guard accepts carries
// the kept file's name as Target, including refusals, dry runs and failures.
TRemovalAttempt THardLinkStep::Link(std::span<const TItemRow> Rows, std::size_t Index,
                                    const platform::TPinnedFile& File) {
    platform::TPinnedFile kept;
    std::size_t keptRow = 0;
    // The guard picks the kept copy and reports its row. A refusal here ends the attempt before
    // any question is asked or anything is touched.
    const TGuardResult target = FGuard.LinkTarget(Rows, Index, File, kept, keptRow);
    if (target.Refusal != rfNone)
        return TRemovalAttempt::Failed(RefusalText(target), target.Error);
    // Removed stays false for a link.
    TRemovalAttempt attempt = TRemovalAttempt::Done(false);
    attempt.Target = Rows[keptRow].DupFile->FileName();
    // With LinkAnyOwner set, the attributes are not compared at all and no question is sent.
    if (!FOptions.LinkAnyOwner) {
        const std::string differs = AttributesDiffer(File, kept);
        // Any answer from FSend other than daDeleteAnyway refuses the link, with the list of
        // differences as the reason and error 0.
        if (!differs.empty() && FSend({.Code = dsLinkAttributesDiffer,
                                       .Index = static_cast<std::int64_t>(Index),
                                       .Path = Rows[Index].DupFile->FileName(),
                                       .Reason = differs,
                                       .Target = attempt.Target}) != daDeleteAnyway) {
            TRemovalAttempt refused = TRemovalAttempt::Failed(differs, 0);
            refused.Target = attempt.Target;
            return refused;
        }
    }
    // A dry run returns success here, after every check and question, without touching the file.
    if (FOptions.DryRun)
        return attempt;
    if (FOptions.AfterChecks)
        FOptions.AfterChecks(Index);
    // Zero means the replacement was made; any other value is an errno code that is turned into a
    // failure below.
    const int error = platform::ReplaceWithLink(kept, File, LinkTempPrefix(::getpid()));
    if (error == 0)
        return attempt;
    TRemovalAttempt failed;
    // EXDEV and ESTALE get the run's own refusal texts with error 0; any other code keeps its
    // system message and number.
    if (error == EXDEV)
        failed = TRemovalAttempt::Failed(RefusalText({rfOtherFileSystem, 0}), 0);
    else if (error == ESTALE)
        failed = TRemovalAttempt::Failed(RefusalText({rfChanged, 0}), 0);
    else
        failed = TRemovalAttempt::Failed(std::strerror(error), error);
    failed.Target = attempt.Target;
    return failed;
}

namespace {

// Every extended attribute (ACLs among them) of an open file, name to value; nothing when
// they cannot be read.
std::optional<std::map<std::string, std::string>> Attributes(int fd) {
    // ENOTSUP gives an empty map, so two files without attribute support compare equal. Any other
    // read failure gives nothing, which AttributesDiffer counts as a difference.
    std::map<std::string, std::string> values;
    const ssize_t size = ::flistxattr(fd, nullptr, 0);
    if (size < 0)
        return errno == ENOTSUP ? std::optional(values) : std::nullopt;
    // The list is a run of NUL-terminated names. The second call may return fewer bytes than the
    // first reported, so the buffer is cut to what it got.
    std::string names(static_cast<std::size_t>(size), '\0');
    const ssize_t got = ::flistxattr(fd, names.data(), names.size());
    if (got < 0)
        return std::nullopt;
    names.resize(static_cast<std::size_t>(got));
    for (std::size_t at = 0; at < names.size();) {
        // c_str() + at reads up to the next NUL, so each name is taken whole, and at then skips
        // past its terminator.
        const std::string name = names.c_str() + at;
        at += name.size() + 1;
        // Each value is read the same way: its size first, then the bytes.
        const ssize_t length = ::fgetxattr(fd, name.c_str(), nullptr, 0);
        if (length < 0)
            return std::nullopt;
        std::string value(static_cast<std::size_t>(length), '\0');
        const ssize_t read = ::fgetxattr(fd, name.c_str(), value.data(), value.size());
        if (read < 0)
            return std::nullopt;
        value.resize(static_cast<std::size_t>(read));
        values.emplace(name, std::move(value));
    }
    return values;
}

} // namespace

// Collects one localized word per differing property, comma-separated. For example, a differing
// owner and mode give the lead sentence followed by "owner, permissions".
std::string THardLinkStep::AttributesDiffer(const platform::TPinnedFile& File,
                                            const platform::TPinnedFile& Kept) {
    std::string what;
    const auto add = [&what](const char* key, const char* text) {
        what += (what.empty() ? "" : ", ") + GetLangText("Message", key, text);
    };
    if (File.Stat.st_uid != Kept.Stat.st_uid)
        add("LinkOwnerDiffers", "owner");
    if (File.Stat.st_gid != Kept.Stat.st_gid)
        add("LinkGroupDiffers", "group");
    // 07777 keeps the permission bits, setuid, setgid and sticky included, and drops the file
    // type.
    if ((File.Stat.st_mode & 07777) != (Kept.Stat.st_mode & 07777))
        add("LinkModeDiffers", "permissions");
    const TUniqueFd a = platform::OpenPinnedForRead(File);
    const TUniqueFd b = platform::OpenPinnedForRead(Kept);
    const auto attrA = a.Valid() ? Attributes(a.Get()) : std::nullopt;
    const auto attrB = b.Valid() ? Attributes(b.Get()) : std::nullopt;
    // A file that cannot be opened, or whose attributes cannot be read, counts as differing.
    if (!attrA || !attrB || *attrA != *attrB)
        add("LinkXattrsDiffer", "ACLs or extended attributes");
    if (what.empty())
        return what;
    return GetLangText("Message", "LinkAttributesDiffer",
                       "The link would give the file the kept copy's attributes, which differ:") +
           " " + what;
}
