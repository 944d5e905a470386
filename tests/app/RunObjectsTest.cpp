// SPDX-License-Identifier: GPL-3.0-or-later
// The deletion and restore runs of the windows, without widgets: reports and questions reach
// the owner's thread while the worker waits, the answers travel back, and a run destroyed
// midway ends without asking and touches nothing more.
#include "AppTestSupport.h"
#include "EventLoop.h"
#include "app/backup/BackupArchive.h"
#include "app/backup/RestoreRun.h"
#include "app/deletion/DeletionRun.h"
#include "platform/RunLock.h"

#include <QDeadlineTimer>
#include <QThread>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

/// Two checked files in the trash mode: the first changed after the scan and is refused (a
/// failure the run asks about; a vanished one would merely be already gone), the second is
/// real and is trashed only when the run goes on past the failure.
class DeletionRunTest : public testing::Test {
protected:
    DeletionRunTest() {
        Options.RecycleDelete = true;
        Good = Tree.Write("good.txt", "content");
        const std::string changed = Tree.Write("changed.txt", "as scanned");
        Rows = {Row(Records.Scan(changed), 0, true), Row(Records.Scan(Good), 0, true)};
        Tree.Write("changed.txt", "written since the scan");
    }

    TPrivateDataTree Tree;
    TRecords Records;
    TDeleteOptions Options;
    std::string Good;
    std::vector<TItemRow> Rows;
};

} // namespace

TEST_F(DeletionRunTest, ReportsReachTheOwnersThreadAndTheAnswerSteersTheRun) {
    for (const int answer : {faStop, faContinue}) {
        SCOPED_TRACE(answer);
        Tree.Write("good.txt", "content");
        Rows[1] = Row(Records.Scan(Good), 0, true);
        TDeletionRun run(Rows, Options, nullptr);
        std::vector<int> codes;
        bool elsewhere = false;
        run.SetStatusHandler([&](const TDeleteStatus& Status) {
            codes.push_back(Status.Code);
            elsewhere |= QThread::currentThread() != QCoreApplication::instance()->thread();
            return Status.Code == dsDeleteFailed ? answer : faContinue;
        });
        int finished = 0;
        QObject::connect(&run, &TDeletionRun::Finished, [&] { ++finished; });
        run.Start();
        ASSERT_TRUE(ProcessUntil([&] { return finished > 0; }));
        EXPECT_FALSE(elsewhere);
        // Tests run side by side share the user's deletion lock: waiting for it comes first.
        std::erase(codes, int{dsRunWaiting});
        ASSERT_FALSE(codes.empty());
        EXPECT_EQ(codes.front(), dsRunStart);
        EXPECT_EQ(codes.back(), dsRunEnd);
        EXPECT_EQ(Exists(Good), answer == faStop);
        EXPECT_EQ(run.Body().Succeeded(), answer == faStop ? 0 : 1);
        EXPECT_EQ(finished, 1);
    }
}

TEST_F(DeletionRunTest, WithoutAHandlerAFailureStopsTheRun) {
    TDeletionRun run(Rows, Options, nullptr);
    bool finished = false;
    QObject::connect(&run, &TDeletionRun::Finished, [&] { finished = true; });
    run.Start();
    ASSERT_TRUE(ProcessUntil([&] { return finished; }));
    EXPECT_TRUE(Exists(Good));
    EXPECT_EQ(run.Body().Failed(), 1);
}

TEST_F(DeletionRunTest, DestroyedWhileTheWorkerWaitsItStopsWithoutAsking) {
    std::vector<int> codes;
    {
        TDeletionRun run(Rows, Options, nullptr);
        run.SetStatusHandler([&](const TDeleteStatus& Status) {
            codes.push_back(Status.Code);
            return faContinue; // would trash the good file if it were asked
        });
        run.Start();
        // Only the reports already posted are delivered, one at a time: the next one, the
        // failure of the changed file, is what the worker waits on when the run is destroyed.
        const QDeadlineTimer bound(60000);
        while ((codes.empty() || codes.back() != dsDeleteStart) && !bound.hasExpired()) {
            QCoreApplication::sendPostedEvents(&run, QEvent::MetaCall);
            QThread::yieldCurrentThread();
        }
        ASSERT_EQ(codes.back(), dsDeleteStart);
    }
    EXPECT_EQ(codes.back(), dsDeleteStart);
    EXPECT_TRUE(Exists(Good));
}

// One deletion run at a time per user: while another holds the lock, the run says whom it
// waits for and touches nothing; it goes on once the lock is free, or ends on Stop.
TEST_F(DeletionRunTest, WaitsForTheRunHoldingTheLockOrEndsOnStop) {
    const std::string lockFile = Tree / "deletion.lock";
    for (const bool stop : {false, true}) {
        SCOPED_TRACE(stop);
        Tree.Write("good.txt", "content");
        Rows[1] = Row(Records.Scan(Good), 0, true);
        platform::TRunLock held(lockFile);
        ASSERT_EQ(held.TryTake(), platform::TRunLock::rlTaken);
        TDeletionRun run(Rows, Options, nullptr, lockFile);
        std::vector<TDeleteStatus> reports;
        run.SetStatusHandler([&](const TDeleteStatus& Status) {
            reports.push_back(Status);
            return faContinue;
        });
        bool finished = false;
        QObject::connect(&run, &TDeletionRun::Finished, [&] { finished = true; });
        run.Start();
        ASSERT_TRUE(ProcessUntil([&] { return !reports.empty(); }));
        EXPECT_EQ(reports[0].Code, dsRunWaiting);
        EXPECT_EQ(reports[0].Count, ::getpid());
        EXPECT_TRUE(Exists(Good));
        if (stop)
            run.Stop();
        else
            held.Release();
        ASSERT_TRUE(ProcessUntil([&] { return finished; }));
        EXPECT_EQ(Exists(Good), stop);
        if (stop)
            EXPECT_EQ(reports.size(), 1u);
        else
            EXPECT_EQ(reports.back().Code, dsRunEnd);
    }
}

namespace {

/// A file that was backed up and then replaced by a different one: restoring it meets a
/// conflict.
class RestoreRunTest : public testing::Test {
protected:
    RestoreRunTest() {
        File = Tree.Write("data/file.txt", "backed up");
        std::filesystem::create_directories(Tree / "backup");
        TBackupArchive archive(TBackupArchive::BackupFileName(Tree / "backup", 44986.5, "."));
        EXPECT_TRUE(archive.Open()) << archive.ErrorText();
        EXPECT_EQ(archive.AddFile(File), TBackupArchive::arAdded);
        EXPECT_TRUE(archive.Save()) << archive.ErrorText();
        Archive = archive.FileName();
        Tree.Write("data/file.txt", "written later");
        std::filesystem::create_directories(Tree / "config");
    }

    TPrivateDataTree Tree;
    std::string File;
    std::string Archive;
};

} // namespace

TEST_F(RestoreRunTest, TheConflictIsAskedOnTheOwnersThreadAndTheAnswerHolds) {
    TRestoreRun run({Archive}, Tree / "config/", Tree / "deletion.lock");
    QThread* askedOn = nullptr;
    run.SetConflictQuestion([&](const std::string&) {
        askedOn = QThread::currentThread();
        return caReplace;
    });
    bool finished = false;
    QObject::connect(&run, &TRestoreRun::Finished, [&] { finished = true; });
    run.Start();
    ASSERT_TRUE(ProcessUntil([&] { return finished; }));
    EXPECT_EQ(askedOn, QCoreApplication::instance()->thread());
    EXPECT_EQ(ReadFile(File), "backed up");
    EXPECT_EQ(run.Body().RestoredArchives(), std::vector<std::string>{Archive});
}

TEST_F(RestoreRunTest, DestroyedBeforeTheAnswerTheFileAtThePathStays) {
    bool asked = false;
    {
        TRestoreRun run({Archive}, Tree / "config/", Tree / "deletion.lock");
        run.SetConflictQuestion([&](const std::string&) {
            asked = true;
            return caReplace;
        });
        run.Start();
    } // no event ran: the question, if the worker got that far, is skipped unasked
    EXPECT_FALSE(asked);
    EXPECT_EQ(ReadFile(File), "written later");
    EXPECT_TRUE(Exists(Archive));
}

// A restore waits while a deletion run holds the lock and writes nothing meanwhile; Stop
// ends the wait with the archive untouched, and once the lock is free the restore goes on.
TEST_F(RestoreRunTest, WaitsForTheDeletionRunHoldingTheLockOrEndsOnStop) {
    const std::string lockFile = Tree / "deletion.lock";
    for (const bool stop : {true, false}) {
        SCOPED_TRACE(stop);
        platform::TRunLock held(lockFile);
        ASSERT_EQ(held.TryTake(), platform::TRunLock::rlTaken);
        TRestoreRun run({Archive}, Tree / "config/", lockFile);
        run.SetConflictQuestion([](const std::string&) { return caReplace; });
        qint64 waitingFor = -1;
        bool finished = false;
        QObject::connect(&run, &TRestoreRun::Waiting, [&](qint64 Holder) { waitingFor = Holder; });
        QObject::connect(&run, &TRestoreRun::Finished, [&] { finished = true; });
        run.Start();
        ASSERT_TRUE(ProcessUntil([&] { return waitingFor >= 0; }));
        EXPECT_EQ(waitingFor, ::getpid());
        EXPECT_EQ(ReadFile(File), "written later");
        if (stop)
            run.Stop();
        else
            held.Release();
        ASSERT_TRUE(ProcessUntil([&] { return finished; }));
        EXPECT_EQ(ReadFile(File), stop ? "written later" : "backed up");
        EXPECT_EQ(run.Body().RestoredArchives().empty(), stop);
        EXPECT_TRUE(Exists(Archive)); // the run never removes an archive itself
    }
}

// Without a place for the lock the restore writes nothing and says why.
TEST_F(RestoreRunTest, WithoutTheLockNothingIsRestoredAndTheReasonIsReported) {
    TRestoreRun run({Archive}, Tree / "config/", Tree / "no-such-folder/deletion.lock");
    bool finished = false;
    QObject::connect(&run, &TRestoreRun::Finished, [&] { finished = true; });
    run.Start();
    ASSERT_TRUE(ProcessUntil([&] { return finished; }));
    EXPECT_EQ(ReadFile(File), "written later");
    EXPECT_TRUE(run.Body().RestoredArchives().empty());
    ASSERT_NE(run.Body().Failure(), nullptr);
    EXPECT_NE(run.Body().Failure()->Error.find("nothing was restored"), std::string::npos);
}
