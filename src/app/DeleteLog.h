#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

/// The deletion log: one line per attempt to delete a file, kept in memory for the current
/// day and written to "<log folder>/yyyy-mm-dd.txt" (CR LF, UTF-8) at the change of day, at
/// the end of each deletion run and when the main window goes. Each write replaces the day's
/// file with the lines in memory; the lines an earlier run of the same day wrote survive
/// because LoadTodayLog reads them first.
///
/// WriteDeleteLog runs on the deletion worker, the rest on the window thread; a lock keeps a
/// close of the window during a run safe. A failed write never stops a deletion: the lines
/// stay in memory for the next attempt, and the failure is reported once.
class TDeleteLog final {
public:
    using TClock = std::function<double()>; ///< the local date-time, days since 1899-12-30

    /// LogFolder ends with '/' or not; Now defaults to the system clock.
    explicit TDeleteLog(std::string LogFolder, TClock Now = {});

    std::string GetLogFileName(double Day) const;
    /// Reads today's file, when there is one, so that its lines are kept.
    void LoadTodayLog();
    /// Adds "yyyy-mm-dd hh:mm:ss File:<Path> DelSuccess:True|False"; a line of a later day
    /// than the lines in memory first writes those to their own day's file.
    void WriteDeleteLog(const std::string& Path, bool Succeeded);
    /// Writes the lines in memory to their day's file; nothing to do when there are none.
    /// False when the file could not be written.
    bool Flush();

    /// True once a write has failed.
    bool WriteFailed() const;
    /// Called once, at the first failed write, with the file's name, on the thread that
    /// wrote (the deletion worker or the window thread).
    void SetWriteFailedHandler(std::function<void(const std::string& FileName)> Handler);

    std::vector<std::string> LogList() const;

    /// The line for one attempt at a given time, with the time separator in use.
    std::string LogLine(double When, const std::string& Path, bool Succeeded) const;

private:
    enum TEncoding { enUtf8, enUtf8Bom, enUtf16Le, enUtf16Be };

    bool WriteLocked();
    std::string EncodedLines() const;

    mutable std::mutex FLock;
    std::string FFolder;
    TClock FNow;
    std::string FTimeSeparator;
    std::vector<std::string> FLines;
    double FLogDay = 0;
    TEncoding FEncoding = enUtf8;
    bool FFailed = false;
    std::function<void(const std::string&)> FFailedHandler;
};
