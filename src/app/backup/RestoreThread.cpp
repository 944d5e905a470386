// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/backup/RestoreThread.h"

#include "app/backup/RestoreJournal.h"

TRestoreThread::TRestoreThread(std::vector<std::string> Archives,
                               std::function<void(const TRestoreReport&)> ArchiveDone)
    : FArchives(std::move(Archives)), FArchiveDone(std::move(ArchiveDone)) {}

void TRestoreThread::Refuse(std::string Error) {
    TRestoreReport report;
    // The report names the first archive (empty if none) and keeps Completed false, so
    // RestoredArchives lists nothing.
    report.Archive = FArchives.empty() ? std::string() : FArchives.front();
    report.Error = std::move(Error);
    FReports.push_back(std::move(report));
    if (FArchiveDone)
        FArchiveDone(FReports.back());
}

void TRestoreThread::Execute() {
    // One journal per Execute; its destructor removes the file once the run is over.
    TRestoreJournal journal(FJournalFolder);
    // One question for the whole run, whichever archive raises it.
    const TConflictQuestion ask = [this](const std::string& Path) {
        // The first answer is cached in FAnswer and reused for every later conflict, across all
        // archives; with no question set the answer is caKeepBoth.
        if (!FAnswer)
            FAnswer = FAsk ? FAsk(Path) : caKeepBoth;
        return *FAnswer;
    };
    for (const std::string& archive : FArchives) {
        // A stop is checked before each archive; a stop during an archive is left to
        // TArchiveRestorer, which gets the same flag.
        if (FStop.load())
            break;
        FReports.push_back(TArchiveRestorer(archive, &FStop, ask, &journal).Run());
        if (FArchiveDone)
            FArchiveDone(FReports.back());
        // The first archive with an error ends the run; the archives after it get no report.
        if (!FReports.back().Error.empty())
            break;
    }
}

std::vector<std::string> TRestoreThread::RestoredArchives() const {
    std::vector<std::string> done;
    for (const TRestoreReport& report : FReports)
        if (report.Completed)
            done.push_back(report.Archive);
    return done;
}

const TRestoreReport* TRestoreThread::Failure() const {
    for (const TRestoreReport& report : FReports)
        if (!report.Error.empty())
            return &report;
    return nullptr;
}

std::size_t TRestoreThread::RestoredFiles() const {
    std::size_t count = 0;
    for (const TRestoreReport& report : FReports)
        count += report.Restored;
    return count;
}
