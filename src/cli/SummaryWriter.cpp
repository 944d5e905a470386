// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/SummaryWriter.h"

#include "cli/NumberText.h"

#include <algorithm>
#include <cstdio>

void TSummaryWriter::Write(std::ostream& out, const TResultReport& report) {
    // The count covers every entry in every group, references included.
    std::int64_t files = 0;
    for (const TDuplicateGroup& group : report.Groups)
        files += static_cast<std::int64_t>(group.size());
    // In the missing mode and for the unique list, the groups are plain lists rather than
    // duplicates, so extra-copy bytes mean nothing and another layout is used.
    if (report.Mode == cmMissing || report.List == rlUnique)
        return WriteList(out, report, files);
    const std::int64_t extra = ExtraBytes(report.Groups);
    char elapsed[32];
    std::snprintf(elapsed, sizeof elapsed, "%.2f s", report.ElapsedSeconds);
    // The partial-result notice comes before the figures so that it is not overlooked.
    if (report.Stopped)
        out << "Stopped before the end: the result is partial.\n";
    // The exact byte count is added in brackets only from 1024 bytes up.
    out << "Mode:                  " << CliModeName(report.Mode) << '\n'
        << "Files collected:       " << GroupDigits(report.FilesCollected) << '\n'
        << "Duplicate groups:      " << GroupDigits(static_cast<std::int64_t>(report.Groups.size()))
        << '\n'
        // The folder mode's rows are folders, each with all it holds.
        << (report.Mode == cmFolders ? "Folders in groups:     " : "Files in groups:       ")
        << GroupDigits(files) << '\n'
        << "Taken by extra copies: " << ByteSizeText(extra)
        << (extra >= 1024 ? " (" + GroupDigits(extra) + " bytes)" : "") << '\n'
        << "Elapsed:               " << elapsed << '\n';
}

void TSummaryWriter::WriteList(std::ostream& out, const TResultReport& report, std::int64_t files) {
    std::int64_t bytes = 0;
    // The total is every listed file's size, since each is either unique or missing from the
    // backup.
    for (const TDuplicateGroup& group : report.Groups)
        for (const TDuplicateFile* file : group)
            bytes += file->FileSize;
    char elapsed[32];
    std::snprintf(elapsed, sizeof elapsed, "%.2f s", report.ElapsedSeconds);
    if (report.Stopped)
        out << "Stopped before the end: the result is partial.\n";
    const bool missing = report.Mode == cmMissing;
    out << "Mode:                  " << CliModeName(report.Mode) << (missing ? "" : ", unique")
        << '\n'
        << "Files collected:       " << GroupDigits(report.FilesCollected) << '\n'
        << (missing ? "Missing from backup:   " : "Unique files:          ") << GroupDigits(files)
        << '\n'
        << (missing ? "Bytes missing:         " : "Bytes in them:         ") << ByteSizeText(bytes)
        << (bytes >= 1024 ? " (" + GroupDigits(bytes) + " bytes)" : "") << '\n'
        << "Elapsed:               " << elapsed << '\n';
}

// In each group, every size except the largest counts as extra. For example, a group of 100, 100
// and 100 bytes adds 300 − 100 = 200; an empty group adds 0.
std::int64_t TSummaryWriter::ExtraBytes(const TDuplicateResult& groups) {
    std::int64_t extra = 0;
    for (const TDuplicateGroup& group : groups) {
        std::int64_t total = 0;
        std::int64_t largest = 0;
        for (const TDuplicateFile* file : group) {
            total += file->FileSize;
            largest = std::max(largest, file->FileSize);
        }
        extra += total - largest;
    }
    return extra;
}
