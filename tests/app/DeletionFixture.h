// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "AppTestSupport.h"
#include "app/deletion/BackupThread.h"
#include "app/deletion/DeleteLog.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <memory>

/// A deletion run on a real temporary tree, recording every report; Answer decides what the
/// "window" answers to a failure.
class DeletionTest : public testing::Test {
protected:
    // A fixed clock, so every log line is stamped noon of the same day.
    static constexpr double kNoon = 44986.5; ///< 2023-03-01 12:00, the log's clock

    // The backup and log folders exist before each test, and the log is loaded once so that every
    // run appends to it.
    DeletionTest() {
        std::filesystem::create_directories(Tree / "backup");
        std::filesystem::create_directories(Tree / "log");
        Options.BackupFolder = Tree / "backup";
        Log = std::make_unique<TDeleteLog>(Tree / "log", [] { return kNoon; });
        Log->LoadTodayLog();
    }

    // Executes the thread synchronously on the calling thread. Running points at it only while
    // Execute is under way, so an Answer can reach the running thread. The thread is returned so
    // it can be inspected afterwards.
    std::unique_ptr<TBackupThread> Run(std::vector<TItemRow> rows) {
        auto thread = std::make_unique<TBackupThread>(
            std::move(rows), Options,
            [this](const TDeleteStatus& status) {
                Reports.push_back(status);
                // With no Answer set, every report is answered faContinue.
                return Answer ? Answer(status) : faContinue;
            },
            Log.get());
        Running = thread.get();
        thread->Execute();
        Running = nullptr;
        return thread;
    }

    std::vector<int> Codes() const {
        std::vector<int> codes;
        for (const TDeleteStatus& status : Reports)
            codes.push_back(status.Code);
        return codes;
    }
    std::size_t CountOf(TDeleteStatusCode code) const {
        std::size_t n = 0;
        for (const TDeleteStatus& status : Reports)
            n += status.Code == code ? 1 : 0;
        return n;
    }
    const TDeleteStatus& First(TDeleteStatusCode code) const {
        for (const TDeleteStatus& status : Reports)
            if (status.Code == code)
                return status;
        // First and Last throw when no report has the code, instead of returning a reference to
        // nothing.
        throw std::runtime_error("no such report");
    }
    const TDeleteStatus& Last(TDeleteStatusCode code) const {
        for (auto it = Reports.rbegin(); it != Reports.rend(); ++it)
            if (it->Code == code)
                return *it;
        throw std::runtime_error("no such report");
    }
    std::vector<std::string> BackupFolderNames() const {
        std::vector<std::string> names;
        // Names come in the directory iterator's order, which is unspecified.
        for (const auto& entry : std::filesystem::directory_iterator(Tree / "backup"))
            names.push_back(entry.path().filename());
        return names;
    }

    TPrivateDataTree Tree;
    TRecords Records;
    TDeleteOptions Options;
    std::unique_ptr<TDeleteLog> Log;
    std::vector<TDeleteStatus> Reports;
    std::function<int(const TDeleteStatus&)> Answer;
    TBackupThread* Running = nullptr;
};
