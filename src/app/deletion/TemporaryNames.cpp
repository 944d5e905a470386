// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/deletion/TemporaryNames.h"

#include <charconv>

namespace {

// The name parts the makers below write and the Owner parsers look for; kDeletePrefix matches the
// text DeleteTempPrefix builds.
constexpr std::string_view kRestorePrefix = ".trk-restore-";
constexpr std::string_view kBackupPart = ".bak.part.";
constexpr std::string_view kJournalPrefix = "restore-";
constexpr std::string_view kDeleteJournalPrefix = "delete-";
constexpr std::string_view kDeletePrefix = ".trk-del-";
constexpr std::string_view kJournalSuffix = ".journal";
// mkstemp's random part.
constexpr std::size_t kRandomLength = 6;

// ASCII only, so unlike std::isalnum the result does not depend on the locale.
bool IsAlnum(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The tail after a prefix and pid must be exactly six ASCII letters or digits, nothing more.
bool IsRandomPart(std::string_view text) {
    if (text.size() != kRandomLength)
        return false;
    for (char c : text)
        if (!IsAlnum(c))
            return false;
    return true;
}

// The leading decimal process ID of Text (no sign, no leading zero); 0 when there is none.
// Rest receives what follows it.
pid_t LeadingPid(std::string_view text, std::string_view& rest) {
    // Checking the first character rejects a sign, "0" and a leading zero, which from_chars would
    // otherwise read; "0123" and "-5" give 0.
    if (text.empty() || text[0] < '1' || text[0] > '9')
        return 0;
    pid_t pid = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), pid);
    // An overflowing number fails in from_chars and also gives 0. On success, rest starts at the
    // first non-digit: "4321-Ab12cd" leaves "-Ab12cd".
    if (error != std::errc() || pid <= 0)
        return 0;
    rest = text.substr(static_cast<std::size_t>(end - text.data()));
    return pid;
}

} // namespace

std::string RestoreTempPrefix(pid_t Owner) {
    return std::string(kRestorePrefix) + std::to_string(Owner) + "-";
}

// Takes the name only if the pid after the prefix is followed by exactly "-" and six letters or
// digits. ".trk-restore-4321-Ab12cd" gives 4321, and a five-character tail gives 0.
pid_t RestoreTempOwner(std::string_view Name) {
    if (!Name.starts_with(kRestorePrefix))
        return 0;
    std::string_view rest;
    const pid_t pid = LeadingPid(Name.substr(kRestorePrefix.size()), rest);
    return pid && rest.size() == kRandomLength + 1 && rest[0] == '-' && IsRandomPart(rest.substr(1))
               ? pid
               : 0;
}

std::string BackupTempName(const std::string& Archive, pid_t Owner) {
    return Archive + ".part." + std::to_string(Owner);
}

// The last ".bak.part." must start at index 3 or later, after a leading "TRK". A bare pid after it
// is the archive's own temporary; a pid plus "." and six characters is the ZIP library's.
pid_t BackupTempOwner(std::string_view Name) {
    const std::size_t part = Name.rfind(kBackupPart);
    if (!Name.starts_with("TRK") || part == std::string_view::npos || part < 3)
        return 0;
    std::string_view rest;
    const pid_t pid = LeadingPid(Name.substr(part + kBackupPart.size()), rest);
    // Also reached when LeadingPid found nothing, and then returns its 0.
    if (rest.empty())
        return pid;
    return rest.size() == kRandomLength + 1 && rest[0] == '.' && IsRandomPart(rest.substr(1)) ? pid
                                                                                              : 0;
}

std::string RestoreJournalName(pid_t Owner) {
    return std::string(kJournalPrefix) + std::to_string(Owner) + std::string(kJournalSuffix);
}

// Only ".journal" may follow the pid, so "restore-12.journal" gives 12 and "restore-12x.journal"
// gives 0.
pid_t RestoreJournalOwner(std::string_view Name) {
    if (!Name.starts_with(kJournalPrefix) || !Name.ends_with(kJournalSuffix))
        return 0;
    std::string_view rest;
    const pid_t pid = LeadingPid(Name.substr(kJournalPrefix.size()), rest);
    return rest == kJournalSuffix ? pid : 0;
}

std::string DeleteJournalName(pid_t Owner) {
    return std::string(kDeleteJournalPrefix) + std::to_string(Owner) + std::string(kJournalSuffix);
}

pid_t DeleteJournalOwner(std::string_view Name) {
    if (!Name.starts_with(kDeleteJournalPrefix) || !Name.ends_with(kJournalSuffix))
        return 0;
    std::string_view rest;
    const pid_t pid = LeadingPid(Name.substr(kDeleteJournalPrefix.size()), rest);
    return rest == kJournalSuffix ? pid : 0;
}

pid_t DeleteTempOwner(std::string_view Name, std::string_view& Original) {
    if (!Name.starts_with(kDeletePrefix))
        return 0;
    std::string_view rest;
    const pid_t pid = LeadingPid(Name.substr(kDeletePrefix.size()), rest);
    // "-XXXXXX-" and at least one byte of the old name.
    if (!pid || rest.size() < kRandomLength + 3 || rest[0] != '-' ||
        !IsRandomPart(rest.substr(1, kRandomLength)) || rest[kRandomLength + 1] != '-')
        return 0;
    // Original is written only after the shape checks pass: ".trk-del-55-Ab12cd-photo.jpg" gives
    // 55 and "photo.jpg".
    Original = rest.substr(kRandomLength + 2);
    // A tail of "." or ".." returns 0 even though Original has already been set.
    return Original == "." || Original == ".." ? 0 : pid;
}

// Only the prefix; the six random characters are added after it.
std::string LinkTempPrefix(pid_t Owner) {
    return ".trk-link-" + std::to_string(Owner) + "-";
}

std::string DeleteTempPrefix(pid_t Owner) {
    return ".trk-del-" + std::to_string(Owner) + "-";
}
