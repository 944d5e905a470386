// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

/// The deletion log: one line per attempt to delete a file, in "<log folder>/yyyy-mm-dd.txt"
/// of the day of the attempt (CR LF, UTF-8, or the encoding a byte-order mark of the day's
/// file names). Each line is appended to the file as the attempt ends, by one write on a
/// descriptor opened for appending and under an exclusive lock of the file, so that several
/// instances of the program, or several logs in one, never lose each other's lines. The
/// path in a line is escaped (EscapedLogText): a file name cannot start a line of its own.
///
/// WriteDeleteLog runs on the deletion worker, the rest on the window thread; a lock keeps a
/// close of the window during a run safe. A failed write never stops a deletion: the line
/// waits in memory for the next write or Flush, and the failure is reported once.
class TDeleteLog final {
public:
    using TClock = std::function<double()>; ///< the local date-time, days since 1899-12-30

    /// LogFolder ends with '/' or not; Now defaults to the system clock.
    explicit TDeleteLog(std::string LogFolder, TClock Now = {});

    std::string GetLogFileName(double Day) const;
    /// Reads today's file, when there is one, into LogList.
    void LoadTodayLog();
    /// Appends "yyyy-mm-dd hh:mm:ss File:<Path> DelSuccess:True|False" to the file of the
    /// attempt's day, after any line an earlier failure left waiting. An attempt to replace
    /// the file by a hard link to LinkTarget adds " Link:<LinkTarget>"; with Shared, an
    /// attempt to let it share LinkTarget's storage adds " Shared:<LinkTarget>".
    void WriteDeleteLog(const std::string& Path, bool Succeeded, const std::string& LinkTarget = {},
                        bool Shared = false);
    /// Appends the lines that failed to reach their file; true when none is left waiting.
    bool Flush();

    /// True once a write has failed.
    bool WriteFailed() const;
    /// Called once, at the first failed write, with the file's name, on the thread that
    /// wrote (the deletion worker or the window thread).
    void SetWriteFailedHandler(std::function<void(const std::string& FileName)> Handler);

    /// The lines of the current day: those the day's file held at LoadTodayLog, then those
    /// added since (written or waiting). A new day starts an empty list.
    std::vector<std::string> LogList() const;

    /// The line for one attempt at a given time, with the time separator in use.
    std::string LogLine(double When, const std::string& Path, bool Succeeded,
                        const std::string& LinkTarget = {}, bool Shared = false) const;

private:
    struct TWaitingLine {
        double Day;
        std::string Line;
    };

    bool WriteWaitingLocked();

    mutable std::mutex FLock;
    std::string FFolder;
    TClock FNow;
    std::string FTimeSeparator;
    std::vector<std::string> FLines;
    std::vector<TWaitingLine> FWaiting;
    double FLogDay = 0;
    bool FFailed = false;
    std::function<void(const std::string&)> FFailedHandler;
};
