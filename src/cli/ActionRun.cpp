// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/ActionRun.h"

#include "app/deletion/BackupThread.h"
#include "app/deletion/DeleteLog.h"
#include "app/deletion/ProtectedFolders.h"
#include "app/results/ResultFile.h"
#include "app/results/SelectionRules.h"
#include "cli/InterruptFlag.h"
#include "cli/OutputTarget.h"
#include "cli/ResultWriter.h"
#include "cli/SearchRun.h"
#include "config/AppConfig.h"
#include "engine/SearchHolper.h"
#include "platform/LocaleInfo.h"
#include "platform/RunLock.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <thread>
#include <unistd.h>

namespace {

constexpr int kExitFailure = 1;
constexpr int kExitInterrupted = 130;

int Fail(int Status, const std::string& Message) {
    std::cerr << "tarnwick-cli: " << Message << '\n';
    return Status;
}

TCliMode CliModeOf(TDuplicateType Mode) {
    switch (Mode) {
    case dtFileName:
        return cmName;
    case dtDataSize:
        return cmEmpty;
    case dtMd5Part:
        return cmPartial;
    case dtPictures:
        return cmPictures;
    case dtMd5:
        break;
    }
    return cmHash;
}

void TickAllButLast(std::span<TItemRow> Rows) {
    std::reverse(Rows.begin(), Rows.end());
    TickAllButFirst(Rows);
    std::reverse(Rows.begin(), Rows.end());
}

void Select(std::vector<TItemRow>& Rows, TSelectRule Rule) {
    switch (Rule) {
    case slNewest:
        KeepOne(Rows, krLastWrite, krLastCreate);
        break;
    case slOldest:
        KeepOne(Rows, krFirstWrite, krFirstCreate);
        break;
    case slFirst:
        TickAllButFirst(Rows);
        break;
    case slLast:
        TickAllButLast(Rows);
        break;
    case slLargest:
        KeepOne(Rows, krLargestPicture, krLastWrite);
        break;
    case slNone:
        break;
    }
}

// Without anyone to ask, a group whose every file is ticked keeps them all.
void KeepACopyOfEachGroup(std::vector<TItemRow>& Rows) {
    std::size_t first = 0;
    while (first < Rows.size()) {
        std::size_t end = first;
        bool allTicked = true;
        for (; end < Rows.size() && Rows[end].Group == Rows[first].Group; ++end)
            allTicked = allTicked && Rows[end].Checked;
        if (allTicked) {
            std::cerr << "tarnwick-cli: every file of a group is ticked; left alone: "
                      << Rows[first].DupFile->FileName() << '\n';
            for (std::size_t i = first; i < end; ++i)
                Rows[i].Checked = false;
        }
        first = end;
    }
}

const char* Verb(TDeleteWay Way) {
    switch (Way) {
    case dwTrash:
        return "trash";
    case dwLink:
        return "link";
    case dwPermanent:
    case dwNone:
        break;
    }
    return "delete";
}

} // namespace

int TActionRun::Run() {
    // The desktop program's settings: its log folder, its protected folders and whether
    // content is checked before deleting. Texts stay English, as the rest of the output.
    TConfigSetup setup = UserConfigSetup();
    setup.DetectLanguage = {};
    setup.SetLanguage = {};
    setup.InstallCheck = {};
    LoadConfig(AppConfig, setup);

    std::vector<std::string> folders = FOptions.Protect;
    folders.insert(folders.end(), AppConfig.ProtectedFolders.begin(),
                   AppConfig.ProtectedFolders.end());
    // No folder name holds a NUL: such a setting was not written by the program.
    for (const std::string& folder : AppConfig.ProtectedFolders)
        if (folder.find('\0') != std::string::npos)
            return Fail(kExitFailure, "a protected folder in the settings holds a NUL byte (" +
                                          folder.substr(0, folder.find('\0')) +
                                          "...): nothing was done");

    TLoadedResult loaded;
    const TDuplicateResult* groups = nullptr;
    TDuplicateType mode = FOptions.Request().Mode;
    std::int64_t collected = 0;
    double elapsed = 0;
    std::vector<TItemRow> rows;
    // Ticked files of a saved result that changed since: never acted on, counted as refused.
    std::int64_t changedTicks = 0;
    if (!FOptions.FromJson.empty()) {
        std::string error;
        if (!LoadResultFile(FOptions.FromJson, loaded, error))
            return Fail(kExitFailure, error);
        // A group that cannot be a group of duplicates means the document was not written
        // by a scan: nobody is there to look at it, so nothing of it is acted on.
        for (const TLoadedResult::TRefusedGroup& group : loaded.RefusedGroups)
            std::cerr << "tarnwick-cli: " << FOptions.FromJson << ": group " << group.Group + 1
                      << " refused (" << group.Reason << "): " << group.FirstPath << '\n';
        if (!loaded.RefusedGroups.empty())
            return Fail(kExitFailure, FOptions.FromJson + ": not a result this program wrote; "
                                                          "nothing was done");
        folders.insert(folders.end(), loaded.ProtectedFolders.begin(),
                       loaded.ProtectedFolders.end());
        groups = &loaded.Result;
        mode = loaded.Mode;
        rows = loaded.ItemRows();
        collected = static_cast<std::int64_t>(rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (loaded.Changed[i] && loaded.TickedWhenSaved[i])
                ++changedTicks;
    } else {
        const TSearchOutcome outcome =
            TSearchRun(SearchHolper(), isatty(STDERR_FILENO)).Run(FOptions);
        if (!outcome.Started || !SearchHolper().DuplicateResult())
            return Fail(kExitFailure, "the search could not be started");
        if (outcome.Stopped)
            return Fail(kExitInterrupted, "stopped before the end: nothing was done");
        groups = SearchHolper().DuplicateResult();
        collected = outcome.FilesCollected;
        elapsed = outcome.ElapsedSeconds;
        for (std::size_t g = 0; g < groups->size(); ++g)
            for (const TDuplicateFile* file : (*groups)[g]) {
                TItemRow row;
                row.DupFile = file;
                row.Group = static_cast<std::uint32_t>(g);
                rows.push_back(row);
            }
    }
    TProtectedFolders protectedFolders(folders);
    for (TItemRow& row : rows) {
        row.Protected = protectedFolders.Contains(row.DupFile->FileName());
        row.Checked = row.Checked && !row.Protected;
    }
    Select(rows, FOptions.Select);
    KeepACopyOfEachGroup(rows);

    TOutputTarget output(FOptions.OutputFile);
    if (!output.CanWrite() || !output.Open())
        return Fail(kExitFailure, output.Error());
    if (FOptions.Delete == dwNone) {
        std::vector<bool> checked;
        for (const TItemRow& row : rows)
            checked.push_back(row.Checked);
        TResultReport report{*groups, CliModeOf(mode), collected, elapsed, false};
        report.Checked = &checked;
        report.Protected = folders;
        TResultWriter::Create(FOptions)->Write(output.Stream(), report);
        return output.Close() ? 0 : Fail(kExitFailure, output.Error());
    }

    TDeleteOptions options;
    options.Mode = mode;
    options.RecycleDelete = FOptions.Delete == dwTrash;
    options.HardLink = FOptions.Delete == dwLink;
    options.AutoBackup = !FOptions.BackupFolder.empty();
    options.BackupFolder = FOptions.BackupFolder;
    // The archive's name carries the user's decimal separator, as the backup manager reads it.
    options.DecimalSeparator = platform::NumberSeparators().Decimal;
    options.JournalFolder = AppConfig.DataPath;
    options.VerifyBeforeDelete = AppConfig.VerifyBeforeDelete;
    options.ProtectedFolders = folders;
    options.DryRun = FOptions.DryRun;
    options.LinkAnyOwner = FOptions.LinkAnyOwner;
    std::ostream& out = output.Stream();
    if (options.AutoBackup) {
        if (options.DryRun) {
            out << "would archive into: " << options.BackupFolder << '\n';
        } else {
            std::error_code ec;
            std::filesystem::create_directories(options.BackupFolder, ec);
        }
    }
    const std::string would = options.DryRun ? "would " : "";
    const char* refuse = options.DryRun ? "would refuse: " : "refused: ";
    for (std::size_t i = 0; i < rows.size() && changedTicks > 0; ++i)
        if (loaded.Changed[i] && loaded.TickedWhenSaved[i])
            out << refuse << rows[i].DupFile->FileName() << " (changed or gone since the result "
                << "was saved)\n";
    // One deletion run at a time per user: another run acting on the same tree with other
    // keep choices could remove the very copies this one keeps.
    TInterruptFlag interrupt;
    platform::TRunLock lock;
    if (!options.DryRun) {
        const platform::TRunLock::TResult locked =
            FOptions.NoWait ? lock.TryTake()
                            : lock.Take(
                                  [](pid_t Holder) {
                                      std::cerr << "tarnwick-cli: waiting for the deletion run of "
                                                << (Holder > 0 ? "process " + std::to_string(Holder)
                                                               : std::string("another process"))
                                                << '\n';
                                  },
                                  [&] { return interrupt.Raised(); });
        if (locked == platform::TRunLock::rlFailed)
            return Fail(kExitFailure, lock.Path() + ": the deletion lock cannot be taken (" +
                                          std::strerror(lock.Error()) + "): nothing was done");
        if (locked == platform::TRunLock::rlBusy) {
            if (interrupt.Raised())
                return Fail(kExitInterrupted, "stopped while waiting: nothing was done");
            return Fail(kExitFailure,
                        "another deletion run is under way" +
                            (lock.Holder() > 0 ? " (process " + std::to_string(lock.Holder()) + ")"
                                               : std::string()) +
                            ": nothing was done");
        }
    }
    std::int64_t withdrawn = 0;
    std::string backupError;
    TDeleteLog log(AppConfig.LogPath);
    TBackupThread body(
        rows, options,
        [&](const TDeleteStatus& Status) -> int {
            switch (Status.Code) {
            case dsDeleteFile:
                if (Status.Deleted)
                    out << would << Verb(FOptions.Delete) << ": " << Status.Path
                        << (Status.Target.empty() ? "" : " -> " + Status.Target) << '\n';
                else if (Status.Gone)
                    out << "gone: " << Status.Path << " (" << Status.Reason << ")\n";
                else
                    out << (options.DryRun ? "would refuse: " : "refused: ") << Status.Path << " ("
                        << Status.Reason << ")\n";
                out.flush();
                return 0;
            case dsContentDiffers:
                withdrawn += Status.Count;
                for (const std::string& path : Status.Paths)
                    out << (options.DryRun ? "would refuse: " : "refused: ") << path << " ("
                        << RefusalText({rfContentDiffers, 0}) << ")\n";
                return daKeep;
            case dsBackupFailed:
                backupError = Status.Reason;
                return 0;
            case dsDeleteFailed:
                return faContinue;
            case dsLinkAttributesDiffer:
                return daKeep; // the reason follows on the file's line
            default:
                return 0;
            }
        },
        &log);
    std::atomic<bool> done{false};
    std::thread worker([&] {
        body.Execute();
        done.store(true);
    });
    bool stopped = false;
    while (!done.load()) {
        if (interrupt.Raised() && !stopped) {
            body.Stop();
            stopped = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    worker.join();
    log.Flush();
    if (!body.ArchiveFile().empty())
        out << "archive: " << body.ArchiveFile() << '\n';
    if (!output.Close())
        return Fail(kExitFailure, output.Error());
    // A file gone from its name was not removed: the run did not do all it was asked to.
    const std::int64_t refused = body.Failed() + withdrawn + changedTicks + body.Gone();
    std::cerr << "tarnwick-cli: " << body.Succeeded()
              << (options.DryRun ? " would be done, " : " done, ")
              << body.Failed() + withdrawn + changedTicks
              << (options.DryRun ? " would be refused" : " refused or failed");
    if (body.Gone() > 0)
        std::cerr << ", " << body.Gone() << " already gone";
    std::cerr << '\n';
    // A stop during the archive abandons it, which the body reports as a failed backup: the
    // user's Ctrl+C comes first.
    if (stopped || interrupt.Raised())
        return body.scuess()
                   ? kExitInterrupted
                   : Fail(kExitInterrupted, "stopped before the archive was complete: nothing "
                                            "was deleted");
    if (!body.scuess())
        return Fail(kExitFailure,
                    "the archive could not be written (" + backupError + "): nothing was deleted");
    return refused > 0 ? kExitRefused : 0;
}
