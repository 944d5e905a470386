/*
 * Restores archives one after another on a worker. Execute runs a TArchiveRestorer for each
 * archive, sharing the stop flag, keeps its report and hands it to the callback on the worker
 * thread. A stop request or a report carrying an error ends the loop, so archives after a failure
 * are not tried. RestoredArchives and Failure read the kept reports afterwards.
 */
#include "app/RestoreThread.h"

#include "app/ArchiveRestorer.h"

TRestoreThread::TRestoreThread(std::vector<std::string> Archives,
                               std::function<void(const TRestoreReport&)> ArchiveDone)
    : FArchives(std::move(Archives)), FArchiveDone(std::move(ArchiveDone)) {}

void TRestoreThread::Execute() {
    for (const std::string& archive : FArchives) {
        if (FStop.load())
            break;
        FReports.push_back(TArchiveRestorer(archive, &FStop).Run());
        if (FArchiveDone)
            FArchiveDone(FReports.back());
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
