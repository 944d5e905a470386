// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/deletion/StaleTemporaries.h"

#include "AppTestSupport.h"
#include "app/backup/BackupArchive.h"
#include "app/backup/BackupList.h"
#include "app/backup/RestoreJournal.h"
#include "app/backup/RestoreThread.h"
#include "app/deletion/TemporaryNames.h"

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Direct entries of the folder, sorted by name so vectors compare independently of directory
// order.
std::vector<std::string> NamesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

/// The ID of a process of this program that has ended.
pid_t DeadPid() {
    // The child exits at once and the parent reaps it, so the returned ID belonged to a copy of
    // this program that no longer runs.
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(0);
    ::waitpid(pid, nullptr, 0);
    return pid;
}

/// A live process of this program (a forked copy), ended with the object.
class TLiveChild {
public:
    // The child waits in pause until a signal arrives. The destructor sends SIGKILL and reaps it,
    // so the ID stays live for the object's lifetime.
    TLiveChild() : FPid(::fork()) {
        if (FPid == 0) {
            ::pause();
            ::_exit(0);
        }
    }
    ~TLiveChild() {
        ::kill(FPid, SIGKILL);
        ::waitpid(FPid, nullptr, 0);
    }
    pid_t Pid() const { return FPid; }

private:
    pid_t FPid;
};

TEST(StaleTemporariesTest, TheWriterIsReadFromTheProgramsOwnNamesOnly) {
    // Restore temporaries are a dot, trk-restore-, a decimal ID and a six-character part of
    // letters and digits. Each rejected case gives 0: one character short or long, a leading zero,
    // a minus, a non-alphanumeric character, no leading dot, or a non-numeric ID.
    const std::pair<const char*, pid_t> restore[] = {
        {".trk-restore-123-AbC9z0", 123}, {".trk-restore-123-AbC9z", 0},
        {".trk-restore-123-AbC9z0x", 0},  {".trk-restore-0123-AbC9z0", 0},
        {".trk-restore--1-AbC9z0", 0},    {".trk-restore-123-AbC.z0", 0},
        {"trk-restore-123-AbC9z0", 0},    {".trk-restore-x-AbC9z0", 0},
    };
    for (const auto& [name, owner] : restore)
        EXPECT_EQ(RestoreTempOwner(name), owner) << name;
    // Backup temporaries end in .bak.part. with the writer's ID, optionally followed by a dot and
    // six characters. A name without an ID or with five trailing characters yields 0, as do
    // finished or deleted archives and names not in archive form.
    const std::pair<const char*, pid_t> backup[] = {
        {"TRK44986.50000000.bak.part.77", 77},
        {"TRK44986,5.bak.part.77.xY12zQ", 77},
        {"TRK44986.5.bak.part", 0},        // an older program's: no writer to check
        {"TRK44986.5.bak.part.Xy12zQ", 0}, // the same, through the ZIP library
        {"TRK44986.5.bak.part.77.xY12z", 0},
        {"TRK44986.5.bak", 0},
        {"TRK44986.5.bak.deleted", 0},
        {"notes.bak.part.77", 0},
    };
    for (const auto& [name, owner] : backup)
        EXPECT_EQ(BackupTempOwner(name), owner) << name;
    // A journal name must be exactly restore-, a numeric ID and .journal; anything after or an
    // empty ID gives 0.
    EXPECT_EQ(RestoreJournalOwner("restore-4242.journal"), 4242);
    EXPECT_EQ(RestoreJournalOwner("restore-4242.journal.old"), 0);
    EXPECT_EQ(RestoreJournalOwner("restore-.journal"), 0);
    // What the writers produce, the readers recognise.
    EXPECT_EQ(RestoreTempOwner(RestoreTempPrefix(31) + "a1B2c3"), 31);
    // substr(3) drops the three characters of the /b/ folder, leaving the name that
    // BackupTempOwner reads.
    EXPECT_EQ(BackupTempOwner(
                  BackupTempName(TBackupArchive::BackupFileName("/b", 44986.5, "."), 31).substr(3)),
              31);
    EXPECT_EQ(RestoreJournalOwner(RestoreJournalName(31)), 31);
}

TEST(StaleTemporariesTest, OwnersAreDeadWhenGoneOrAnotherProgram) {
    // Dead means gone or not this program: a reaped child is dead, and this process and a live
    // forked copy are not. PID 1 counts as dead though it runs.
    EXPECT_TRUE(TStaleTemporaries::OwnerIsDead(DeadPid()));
    EXPECT_FALSE(TStaleTemporaries::OwnerIsDead(::getpid()));
    TLiveChild child;
    EXPECT_FALSE(TStaleTemporaries::OwnerIsDead(child.Pid()));
    // PID 1 lives, but it is not this program: its ID on a leftover is a reused one.
    EXPECT_TRUE(TStaleTemporaries::OwnerIsDead(1));
}

TEST(StaleTemporariesTest, OnlyLeftoversOfDeadWritersAreRemovedAndNoLinkIsFollowed) {
    TPrivateDataTree tree;
    const pid_t dead = DeadPid();
    TLiveChild live;
    const std::string d = std::to_string(dead), l = std::to_string(live.Pid());
    const std::string config = tree / "config", backup = tree / "backup";
    const std::string target = tree / "photos", swapped = tree / "swapped";
    // outside holds a file with the dead writer's restore prefix, reachable from photos only
    // through symbolic links. It must never be removed.
    const std::string outside = tree.Write("outside/.trk-restore-" + d + "-AAAAAA", "not ours");
    for (const std::string& name :
         std::vector<std::string>{".trk-restore-" + d + "-abc123", ".trk-restore-" + l + "-abc123",
                                  ".trk-restore-" + d + "-abc12", "photo.jpg"})
        tree.Write("photos/" + name, "x");
    // A folder and a symbolic link carrying the dead writer's prefix both stay; only the file with
    // the exact name form is removed.
    std::filesystem::create_directories(target + "/.trk-restore-" + d + "-folder");
    std::filesystem::create_symlink(outside, target + "/.trk-restore-" + d + "-link00");
    std::filesystem::create_directory_symlink(tree / "outside", swapped);
    for (const std::string& name :
         std::vector<std::string>{"TRK1.bak", "TRK1.bak.part", "TRK1.bak.part." + d,
                                  "TRK2.bak.part." + d + ".Zz9yY8", "TRK3.bak.part." + l})
        tree.Write("backup/" + name, "x");
    // The dead writer's journal lists the photos folder and one that became a link since.
    tree.Write("config/Config.ini", "");
    // A journal lists folders, each ending in a slash and followed by a NUL. The dead writer's
    // lists photos and swapped, which is a link to outside.
    tree.Write("config/" + RestoreJournalName(dead),
               target + "/" + std::string(1, '\0') + swapped + "/" + std::string(1, '\0'));
    tree.Write("config/" + RestoreJournalName(live.Pid()), target + "/" + std::string(1, '\0'));

    // The count of 3 is the dead writer's abc123 restore temporary in photos plus its two backup
    // temporaries. The removed journal is not counted.
    EXPECT_EQ(TStaleTemporaries(config, backup).Run(), 3u);
    EXPECT_EQ(NamesIn(target),
              (std::vector<std::string>{
                  ".trk-restore-" + d + "-abc12", ".trk-restore-" + d + "-folder",
                  ".trk-restore-" + d + "-link00", ".trk-restore-" + l + "-abc123", "photo.jpg"}));
    // The file outside stays, so the journal's link folder was not entered.
    EXPECT_EQ(ReadFile(outside), "not ours");
    EXPECT_EQ(NamesIn(backup),
              (std::vector<std::string>{"TRK1.bak", "TRK1.bak.part", "TRK3.bak.part." + l}));
    EXPECT_EQ(NamesIn(config),
              (std::vector<std::string>{"Config.ini", RestoreJournalName(live.Pid())}));
    // Missing folders are no error: nothing is found and 0 is returned.
    EXPECT_EQ(TStaleTemporaries(tree / "missing", tree / "missing too").Run(), 0u);
}

TEST(StaleTemporariesTest, ABackupKilledWhileSavingLeavesATemporaryTheNextStartRemoves) {
    TPrivateDataTree tree;
    const std::string first = tree.Write("r/a.txt", std::string(200000, 'a'));
    const std::string second = tree.Write("r/b.txt", std::string(200000, 'b'));
    std::filesystem::create_directories(tree / "backup");
    // The forked writer raises SIGKILL from the callback passed with the first file, so the
    // archive is never saved and no cleanup runs in that process.
    const pid_t writer = ::fork();
    if (writer == 0) {
        TBackupArchive archive(TBackupArchive::BackupFileName(tree / "backup", 44986.5, "."));
        archive.Open();
        // Killed once the first file is in the archive, the second still to come.
        archive.AddFile(first, [] { ::raise(SIGKILL); });
        archive.AddFile(second);
        archive.Save();
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(writer, &status, 0), writer);
    ASSERT_TRUE(WIFSIGNALED(status));

    // Exactly one file is left, its name carries the killed child's ID, and the backup list
    // ignores it.
    const std::vector<std::string> left = NamesIn(tree / "backup");
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(BackupTempOwner(left[0]), writer) << left[0];
    EXPECT_TRUE(ListBackups(tree / "backup", ".").empty());
    // With its writer dead, the next cleanup removes it and leaves the source file intact.
    EXPECT_EQ(TStaleTemporaries(tree / "config", tree / "backup").Run(), 1u);
    EXPECT_TRUE(NamesIn(tree / "backup").empty());
    EXPECT_EQ(ReadFile(first).size(), 200000u);
}

TEST(StaleTemporariesTest, ARestoreKeepsItsJournalWhileItRunsAndARestoreKilledLeavesItBehind) {
    TPrivateDataTree tree;
    std::filesystem::create_directories(tree / "config");
    const std::string a = tree.Write("one/a.txt", "a");
    const std::string b = tree.Write("two/b.txt", "b");
    std::filesystem::create_directories(tree / "backup");
    TBackupArchive writer(TBackupArchive::BackupFileName(tree / "backup", 44986.5, "."));
    ASSERT_TRUE(writer.Open());
    ASSERT_EQ(writer.AddFile(a), TBackupArchive::arAdded);
    ASSERT_EQ(writer.AddFile(b), TBackupArchive::arAdded);
    ASSERT_TRUE(writer.Save());
    std::filesystem::remove(a);
    std::filesystem::remove(b);

    std::vector<std::string> listed;
    const std::string journal = tree / ("config/" + RestoreJournalName(::getpid()));
    // The callback runs during the restore and reads this process's journal through an O_PATH
    // handle on the config folder, showing both folders listed while the restore is under way.
    TRestoreThread restore({writer.FileName()}, [&](const TRestoreReport&) {
        const TUniqueFd config(::open((tree / "config").c_str(), O_PATH | O_DIRECTORY));
        listed = TRestoreJournal::Load(config.Get(), RestoreJournalName(::getpid()));
    });
    restore.SetJournalFolder(tree / "config");
    restore.Execute();
    // Folders are listed with a trailing slash. Once Execute returns, the journal is gone and the
    // file is back.
    EXPECT_EQ(listed, (std::vector<std::string>{tree / "one/", tree / "two/"}));
    EXPECT_FALSE(Exists(journal));
    EXPECT_EQ(ReadFile(a), "a");

    // A restore killed with its temporary in place: journal and temporary stay behind.
    const pid_t killed = ::fork();
    // The child records one folder in its own journal, writes a temporary under its own prefix
    // beside a.txt and kills itself, so both are left behind.
    if (killed == 0) {
        TRestoreJournal kept(tree / "config");
        kept.Add(tree / "one/");
        const std::string temp = tree / "one/" + RestoreTempPrefix(::getpid()) + "Qw3rTy";
        std::ofstream(temp) << "half";
        ::raise(SIGKILL);
    }
    ::waitpid(killed, nullptr, 0);
    ASSERT_EQ(NamesIn(tree / "one").size(), 2u);
    // One temporary is removed. The dead restore's journal is removed too but not counted, leaving
    // config empty.
    EXPECT_EQ(TStaleTemporaries(tree / "config", tree / "backup").Run(), 1u);
    EXPECT_EQ(NamesIn(tree / "one"), std::vector<std::string>{"a.txt"});
    EXPECT_TRUE(NamesIn(tree / "config").empty());
}

} // namespace

// Checks the name parser, then a run over a dead deletion's leftovers. A moved-aside name is
// trk-del- after a dot, the ID, six characters, a dash and the original name; no name after it,
// .., five characters or another prefix each give 0.
TEST(StaleTemporariesTest, AFileMovedAsideByADeletionKilledMidwayGetsItsNameBack) {
    std::string_view original;
    const std::pair<std::string, std::string> names[] = {
        {".trk-del-77-a1B2c3-photo 1.jpg", "photo 1.jpg"},
        {".trk-del-77-a1B2c3-.hidden", ".hidden"},
        {".trk-del-77-a1B2c3", ""},    // its name did not fit: nothing to give back
        {".trk-del-77-a1B2c3-", ""},   // no name after the dash
        {".trk-del-77-a1B2c3-..", ""}, // never a step up
        {".trk-del-77-a1B2c-x", ""},
        {".trk-link-77-a1B2c3-x", ""},
    };
    for (const auto& [name, back] : names) {
        // original is reset each time so a value left by an earlier name cannot pass the check.
        original = {};
        EXPECT_EQ(DeleteTempOwner(name, original), back.empty() ? 0 : 77) << name;
        if (!back.empty()) {
            EXPECT_EQ(original, back) << name;
        }
    }
    // Deletion and restore journals have names neither reader takes for the other's.
    EXPECT_EQ(DeleteJournalOwner(DeleteJournalName(31)), 31);
    EXPECT_EQ(DeleteJournalOwner(RestoreJournalName(31)), 0);
    EXPECT_EQ(RestoreJournalOwner(DeleteJournalName(31)), 0);

    TPrivateDataTree tree;
    const pid_t dead = DeadPid();
    TLiveChild live;
    const std::string d = std::to_string(dead), l = std::to_string(live.Pid());
    const std::string config = tree / "config", photos = tree / "photos";
    tree.Write("config/Config.ini", "");
    // a.jpg is free, so the dead deletion's file gets its name back with its content.
    tree.Write("photos/.trk-del-" + d + "-abc123-a.jpg", "only copy of a");
    // Its name was taken since: both stay, whole.
    tree.Write("photos/.trk-del-" + d + "-abc124-b.jpg", "old b");
    tree.Write("photos/b.jpg", "new b");
    // A running deletion's file is its own business.
    tree.Write("photos/.trk-del-" + l + "-abc125-c.jpg", "c");
    // A dead deletion's journal names the folder; one of a restore would not be read this way.
    tree.Write("config/" + DeleteJournalName(dead), photos + "/" + std::string(1, '\0'));

    // The count of 1 is a.jpg given back. The temporary for b and the live deletion's temporary
    // stay, and the dead journal is removed.
    EXPECT_EQ(TStaleTemporaries(config, tree / "backup").Run(), 1u);
    EXPECT_EQ(NamesIn(photos),
              (std::vector<std::string>{".trk-del-" + d + "-abc124-b.jpg",
                                        ".trk-del-" + l + "-abc125-c.jpg", "a.jpg", "b.jpg"}));
    EXPECT_EQ(ReadFile(photos + "/a.jpg"), "only copy of a");
    EXPECT_EQ(ReadFile(photos + "/b.jpg"), "new b");
    EXPECT_EQ(NamesIn(config), (std::vector<std::string>{"Config.ini"}));
}
