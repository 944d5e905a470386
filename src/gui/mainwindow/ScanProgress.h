// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <cstdint>

struct TSearchProgressItem;

/// What the scanning screen says under its bar: while the folders are walked, how many
/// folders and files were seen; while the candidates are compared, how many files (and in
/// the full content check how many bytes) are done of the total, with the speed and the time
/// left once a second of comparing has passed. Times are milliseconds on any steady clock the
/// caller chooses, so that tests can feed made-up progress. GUI thread only.
class TScanProgress {
public:
    /// Forgets the previous scan. WholeContent: the candidates are read whole, so their
    /// sizes tell how much work is left (the quick check reads only a part of each file).
    void Reset(bool WholeContent);
    void Take(const TSearchProgressItem& Item, std::int64_t NowMs);

    /// The bar shows a position only while comparing; before, it is a busy bar.
    bool Comparing() const { return FComparing; }
    /// The bar's range and position while comparing: bytes in thousandths when the files are
    /// read whole, otherwise files.
    int BarMaximum() const;
    int BarValue() const;
    /// The line of counts; empty before the first count.
    QString Text(std::int64_t NowMs) const;

    std::int64_t Folders() const { return FFolders; }
    std::int64_t FilesFound() const { return FFilesFound; }
    std::int64_t FilesDone() const { return FFilesDone; }
    std::int64_t FilesTotal() const { return FFilesTotal; }
    std::int64_t BytesDone() const { return FBytesDone; }
    std::int64_t BytesTotal() const { return FBytesTotal; }

    /// "0:42", "12:05", "1:02:03".
    static QString DurationText(std::int64_t Seconds);

private:
    bool ByBytes() const;

    bool FWholeContent = false;
    bool FComparing = false;
    bool FWalked = false;
    std::int64_t FFolders = 0;
    std::int64_t FFilesFound = 0;
    std::int64_t FFilesDone = 0;
    std::int64_t FFilesTotal = 0;
    std::int64_t FBytesDone = 0;
    std::int64_t FBytesTotal = 0;
    std::int64_t FCompareStartMs = 0;
};
