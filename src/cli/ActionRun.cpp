// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/ActionRun.h"

#include "app/deletion/BackupThread.h"
#include "app/deletion/DeleteLog.h"
#include "app/deletion/DeleteStatus.h"
#include "app/deletion/ProtectedFolders.h"
#include "app/deletion/StorageSharing.h"
#include "app/results/ResultFile.h"
#include "app/results/SelectionRules.h"
#include "cli/InterruptFlag.h"
#include "cli/OutputTarget.h"
#include "cli/ResultWriter.h"
#include "cli/SearchRun.h"
#include "config/AppConfig.h"
#include "engine/SearchHolper.h"
#include "platform/RunLock.h"
#include "platform/UniqueFd.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <poll.h>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr int kExitFailure = 1;
constexpr int kExitInterrupted = 130;

// Prints Message to standard error with the program's prefix and hands Status back, so a caller
// can return Fail(...) in one step.
int Fail(int Status, const std::string& Message) {
    std::cerr << "tarnwick-cli: " << Message << '\n';
    return Status;
}

// Any value not listed, dtMd5 included, leaves the switch and maps to cmHash.
TCliMode CliModeOf(TDuplicateType Mode) {
    switch (Mode) {
    case dtFileName:
        return cmName;
    case dtDataSize:
        return cmEmpty;
    case dtMd5Part:
        return cmPartial;
    case dtFolders:
        return cmFolders;
    case dtMissing:
        return cmMissing;
    case dtPictures:
        return cmPictures;
    case dtMd5:
        break;
    }
    return cmHash;
}

// Reversing the whole span makes each group's last shown row its first while groups stay adjacent
// runs, and the second reverse restores the order; rows A, B, C of one group become C, B, A, so C
// stays unticked and A and B are ticked.
void TickAllButLast(std::span<TItemRow> Rows) {
    std::reverse(Rows.begin(), Rows.end());
    TickAllButFirst(Rows);
    std::reverse(Rows.begin(), Rows.end());
}

// slNewest keeps the latest modified file with the latest creation breaking ties, slOldest the
// earliest of both; slLargest keeps most pixels, then most bytes, with the latest modification
// breaking ties; slNone leaves whatever ticks the rows hold.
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
        // A fully ticked group is reported by its first row's file and every row of its run is
        // unticked, hidden ones included.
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
    case dwShare:
        return "share";
    case dwPermanent:
    case dwNone:
        break;
    }
    return "delete";
}

// dwTrash and dwPermanent both map to taDelete; Choice tells them apart through its Trash flag.
TTickedAction ActionOf(TDeleteWay Way) {
    return Way == dwLink ? taHardLink : Way == dwShare ? taShare : taDelete;
}

const char* Refusal(bool DryRun) {
    return DryRun ? "would refuse: " : "refused: ";
}

std::string ProcessText(pid_t Holder) {
    return Holder > 0 ? "process " + std::to_string(Holder) : std::string("another process");
}

// Runs Body on a worker and sleeps until it ends; Ctrl+C meanwhile asks it to stop. True
// when it was asked to.
bool RunUntilDone(TBackupThread& Body, const TInterruptFlag& Interrupt) {
    // If eventfd fails, done is invalid: the loop below is skipped, Body.Stop is never called and
    // the worker is only joined.
    TUniqueFd done(::eventfd(0, EFD_CLOEXEC));
    // The worker holds done by reference; the join below ends the thread before done is destroyed.
    std::thread worker([&] {
        Body.Execute();
        // One add to a fresh eventfd's counter cannot fail.
        const std::uint64_t one = 1;
        if (done.Valid()) {
            [[maybe_unused]] const ssize_t written = ::write(done.Get(), &one, sizeof one);
        }
    });
    bool stopped = false;
    while (done.Valid()) {
        // Once Stop was asked, the interrupt slot gets -1, which poll skips, so from then on only
        // the worker's end is awaited.
        pollfd waits[2] = {{done.Get(), POLLIN, 0}, {stopped ? -1 : Interrupt.WakeFd(), POLLIN, 0}};
        // EINTR just waits again; any other poll error leaves the loop, and the join still waits
        // for the worker.
        if (::poll(waits, 2, -1) < 0 && errno != EINTR)
            break;
        // Raised is tested after every wake, whichever descriptor woke the poll.
        if (!stopped && Interrupt.Raised()) {
            Body.Stop();
            stopped = true;
        }
        if (waits[0].revents != 0)
            break;
    }
    worker.join();
    // A Ctrl+C that came as the worker ended, or with no descriptor to wait on.
    return stopped || Interrupt.Raised();
}

} // namespace

// Each step's status other than kGoOn ends the run; the output target is opened only after
// ticking, and with dwNone only a listing is written.
int TActionRun::Run() {
    int status = LoadSettings();
    if (status == kGoOn)
        status = FindResult();
    if (status != kGoOn)
        return status;
    Tick();
    TOutputTarget output(FOptions.OutputFile);
    if (!output.CanWrite() || !output.Open())
        return Fail(kExitFailure, output.Error());
    return FOptions.Delete == dwNone ? WriteListing(output) : Act(output);
}

int TActionRun::LoadSettings() {
    // The desktop program's settings: its log folder, its protected folders and whether
    // content is checked before deleting. Texts stay English, as the rest of the output.
    TConfigSetup setup = UserConfigSetup();
    // The three are emptied so that loading the settings runs none of them.
    setup.DetectLanguage = {};
    setup.SetLanguage = {};
    setup.InstallCheck = {};
    LoadConfig(AppConfig, setup);
    // No folder name holds a NUL: such a setting was not written by the program.
    for (const std::string& folder : AppConfig.ProtectedFolders)
        if (folder.find('\0') != std::string::npos)
            return Fail(kExitFailure, "a protected folder in the settings holds a NUL byte (" +
                                          folder.substr(0, folder.find('\0')) +
                                          "...): nothing was done");
    // Protected folders from the options come first, then those of the settings; a loaded result
    // appends its own in LoadSaved.
    FFolders = FOptions.Protect;
    FFolders.insert(FFolders.end(), AppConfig.ProtectedFolders.begin(),
                    AppConfig.ProtectedFolders.end());
    return kGoOn;
}

int TActionRun::FindResult() {
    return FOptions.FromJson.empty() ? Search() : LoadSaved();
}

int TActionRun::LoadSaved() {
    std::string error;
    if (!LoadResultFile(FOptions.FromJson, FLoaded, error))
        return Fail(kExitFailure, error);
    // A group that cannot be a group of duplicates means the document was not written by a
    // scan: nobody is there to look at it, so nothing of it is acted on.
    for (const TLoadedResult::TRefusedGroup& group : FLoaded.RefusedGroups)
        std::cerr << "tarnwick-cli: " << FOptions.FromJson << ": group " << group.Group + 1
                  << " refused (" << group.Reason << "): " << group.FirstPath << '\n';
    // Every refused group has been printed by now; any one of them rejects the whole document
    // before a single row is built.
    if (!FLoaded.RefusedGroups.empty())
        return Fail(kExitFailure,
                    FOptions.FromJson + ": not a result this program wrote; nothing was done");
    FFolders.insert(FFolders.end(), FLoaded.ProtectedFolders.begin(),
                    FLoaded.ProtectedFolders.end());
    FGroups = &FLoaded.Result;
    FMode = FLoaded.Mode;
    FRows = FLoaded.ItemRows();
    FCollected = static_cast<std::int64_t>(FRows.size());
    // Changed and TickedWhenSaved are indexed in step with FRows; a row ticked when saved but
    // changed since is counted, listed as refused in Announce and added to the refusals in Finish.
    for (std::size_t i = 0; i < FRows.size(); ++i)
        if (FLoaded.Changed[i] && FLoaded.TickedWhenSaved[i])
            ++FChangedTicks;
    return kGoOn;
}

int TActionRun::Search() {
    const TSearchOutcome outcome = TSearchRun(SearchHolper(), isatty(STDERR_FILENO)).Run(FOptions);
    if (!outcome.Started || !SearchHolper().DuplicateResult())
        return Fail(kExitFailure, "the search could not be started");
    // A stopped search ends with kExitInterrupted before any row is ticked.
    if (outcome.Stopped)
        return Fail(kExitInterrupted, "stopped before the end: nothing was done");
    FGroups = SearchHolper().DuplicateResult();
    FMode = FOptions.Request().Mode;
    FCollected = outcome.FilesCollected;
    FElapsed = outcome.ElapsedSeconds;
    FRows = ItemRowsOf(*FGroups);
    return kGoOn;
}

void TActionRun::Tick() {
    // Protection is decided per file name against all gathered folders, and a protected row loses
    // any tick it held, such as one from a saved result.
    TProtectedFolders protectedFolders(FFolders);
    for (TItemRow& row : FRows) {
        row.Protected = protectedFolders.Contains(row.DupFile->FileName());
        row.Checked = row.Checked && !row.Protected;
    }
    // KeepACopyOfEachGroup runs after the rule so that neither the rule nor saved ticks can leave
    // a group without a copy.
    Select(FRows, FOptions.Select);
    KeepACopyOfEachGroup(FRows);
}

int TActionRun::WriteListing(TOutputTarget& Output) {
    // The ticks are copied in row order; report.Checked points at this local vector, which lives
    // until Write returns.
    std::vector<bool> checked;
    for (const TItemRow& row : FRows)
        checked.push_back(row.Checked);
    TResultReport report{*FGroups, CliModeOf(FMode), FCollected, FElapsed, false};
    report.Checked = &checked;
    report.Protected = FFolders;
    TResultWriter::Create(FOptions)->Write(Output.Stream(), report);
    // A failing close turns the run into a failure even after the listing was written.
    return Output.Close() ? 0 : Fail(kExitFailure, Output.Error());
}

TDeletionChoice TActionRun::Choice() const {
    TDeletionChoice choice;
    choice.Action = ActionOf(FOptions.Delete);
    choice.Mode = FMode;
    choice.Trash = FOptions.Delete == dwTrash;
    choice.Backup = !FOptions.BackupFolder.empty();
    choice.BackupFolder = FOptions.BackupFolder;
    choice.ProtectedFolders = FFolders;
    choice.DryRun = FOptions.DryRun;
    choice.LinkAnyOwner = FOptions.LinkAnyOwner;
    return choice;
}

int TActionRun::Act(TOutputTarget& Output) {
    TDeleteOptions options = DeleteOptionsOf(AppConfig, Choice());
    // The folder mode re-checks each ticked folder against what the scan found inside it.
    options.Folders = SearchHolper().FolderContents();
    std::ostream& out = Output.Stream();
    Announce(options, out);
    // One deletion run at a time per user: another run acting on the same tree with other
    // keep choices could remove the very copies this one keeps.
    TInterruptFlag interrupt;
    platform::TRunLock lock;
    // A dry run takes no lock, so it never waits for another run nor makes one wait.
    if (const int status = options.DryRun ? kGoOn : TakeLock(lock, interrupt); status != kGoOn)
        return status;
    TDeleteLog log(AppConfig.LogPath);
    TBackupThread body(
        FRows, options, [&](const TDeleteStatus& Status) { return OnStatus(Status, out); }, &log);
    const bool stopped = RunUntilDone(body, interrupt);
    // The log is flushed only after the worker has ended.
    log.Flush();
    return Finish(body, Output, stopped);
}

void TActionRun::Announce(const TDeleteOptions& Options, std::ostream& Out) const {
    // Outside a dry run the archive folder is created up front; the error code is not checked
    // here.
    if (Options.AutoBackup) {
        if (Options.DryRun) {
            Out << "would archive into: " << Options.BackupFolder << '\n';
        } else {
            std::error_code ec;
            std::filesystem::create_directories(Options.BackupFolder, ec);
        }
    }
    // The FChangedTicks test also skips the loop after a search, when FLoaded holds no Changed
    // flags to index.
    for (std::size_t i = 0; i < FRows.size() && FChangedTicks > 0; ++i)
        if (FLoaded.Changed[i] && FLoaded.TickedWhenSaved[i])
            Out << Refusal(Options.DryRun) << FRows[i].DupFile->FileName()
                << " (changed or gone since the result was saved)\n";
}

int TActionRun::TakeLock(platform::TRunLock& Lock, const TInterruptFlag& Interrupt) const {
    // With NoWait the lock is tried once; otherwise Take waits, printing the holder through the
    // first callback and giving up when the second reports Ctrl+C.
    const platform::TRunLock::TResult locked =
        FOptions.NoWait ? Lock.TryTake()
                        : Lock.Take(
                              [](pid_t Holder) {
                                  std::cerr << "tarnwick-cli: waiting for the deletion run of "
                                            << ProcessText(Holder) << '\n';
                              },
                              [&] { return Interrupt.Raised(); });
    if (locked == platform::TRunLock::rlFailed)
        return Fail(kExitFailure, Lock.Path() + ": the deletion lock cannot be taken (" +
                                      std::strerror(Lock.Error()) + "): nothing was done");
    // Any result other than failed or busy means the lock is held.
    if (locked != platform::TRunLock::rlBusy)
        return kGoOn;
    // A busy result after Ctrl+C is the interrupted wait, so it exits with kExitInterrupted.
    if (Interrupt.Raised())
        return Fail(kExitInterrupted, "stopped while waiting: nothing was done");
    return Fail(kExitFailure,
                "another deletion run is under way" +
                    (Lock.Holder() > 0 ? " (" + ProcessText(Lock.Holder()) + ")" : std::string()) +
                    ": nothing was done");
}

// On the worker thread; the main thread only sleeps meanwhile, so the stream is this one's.
int TActionRun::OnStatus(const TDeleteStatus& Status, std::ostream& Out) {
    switch (Status.Code) {
    case dsDeleteFile:
        // Flags are tested in order: deleted and unchanged means the file already shared its
        // storage, deleted alone prints the action with its target when there is one, then gone,
        // then a plain refusal with its reason.
        if (Status.Deleted && Status.Unchanged)
            Out << "already shared: " << Status.Path << " -> " << Status.Target << '\n';
        else if (Status.Deleted)
            Out << (FOptions.DryRun ? "would " : "") << Verb(FOptions.Delete) << ": " << Status.Path
                << (Status.Target.empty() ? "" : " -> " + Status.Target) << '\n';
        else if (Status.Gone)
            Out << "gone: " << Status.Path << " (" << Status.Reason << ")\n";
        else
            Out << Refusal(FOptions.DryRun) << Status.Path << " (" << Status.Reason << ")\n";
        // Flushed after each file's line so every line is out as soon as it is decided.
        Out.flush();
        return 0;
    case dsContentDiffers:
        // Files withdrawn for differing content are counted here and added to the refusals in
        // Finish; each path is printed as refused.
        FWithdrawn += Status.Count;
        for (const std::string& path : Status.Paths)
            Out << Refusal(FOptions.DryRun) << path << " (" << RefusalText({rfContentDiffers, 0})
                << ")\n";
        return daKeep;
    case dsBackupFailed:
        FBackupError = Status.Reason;
        return 0;
    case dsDeleteFailed:
        return faContinue;
    case dsLinkAttributesDiffer:
        return daKeep; // the reason follows on the file's line
    case dsSpaceFreed:
        // FFreed takes the total from Count; Amounts is read at the same index as Paths, one
        // amount per file system.
        FFreed = Status.Count;
        for (std::size_t i = 0; i < Status.Paths.size(); ++i)
            Out << "freed: " << Status.Amounts[i] << " bytes on the file system of "
                << Status.Paths[i] << '\n';
        return 0;
    default:
        return 0;
    }
}

int TActionRun::Finish(const TBackupThread& Body, TOutputTarget& Output, bool Stopped) const {
    // Measured on the files as they are now: what is already shared frees nothing.
    if (FOptions.Delete == dwShare && FOptions.DryRun)
        Output.Stream() << "would free: " << TStorageSharing::WouldFree(Body.Rows()) << " bytes\n";
    if (!Body.ArchiveFile().empty())
        Output.Stream() << "archive: " << Body.ArchiveFile() << '\n';
    // The output closes before the summary goes to standard error, so a close error returns with
    // no summary.
    if (!Output.Close())
        return Fail(kExitFailure, Output.Error());
    const bool dryRun = FOptions.DryRun;
    // With 3 failed, 1 withdrawn and 0 changed ticks the summary says 4 refused or failed; gone
    // files are reported apart.
    std::cerr << "tarnwick-cli: " << Body.Succeeded() << (dryRun ? " would be done, " : " done, ")
              << Body.Failed() + FWithdrawn + FChangedTicks
              << (dryRun ? " would be refused" : " refused or failed");
    if (Body.Gone() > 0)
        std::cerr << ", " << Body.Gone() << " already gone";
    if (FOptions.Delete == dwShare && !dryRun)
        std::cerr << ", " << FFreed << " bytes freed";
    std::cerr << '\n';
    // A stop during the archive abandons it, which the body reports as a failed backup: the
    // user's Ctrl+C comes first.
    if (Stopped)
        return Body.scuess() ? kExitInterrupted
                             : Fail(kExitInterrupted,
                                    "stopped before the archive was complete: nothing was deleted");
    // Tested only after Stopped, so a failed archive without Ctrl+C exits with kExitFailure and
    // names the backup error.
    if (!Body.scuess())
        return Fail(kExitFailure,
                    "the archive could not be written (" + FBackupError + "): nothing was deleted");
    // A file gone from its name was not removed: the run did not do all it was asked to.
    const std::int64_t refused = Body.Failed() + FWithdrawn + FChangedTicks + Body.Gone();
    // Gone files count here though not in the summary's refusals: 0 failed, withdrawn and changed
    // but 2 gone still gives kExitRefused, and 0 comes only when all four are zero.
    return refused > 0 ? kExitRefused : 0;
}
