// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/mainwindow/ScanProgress.h"

#include "config/LangFormat.h"
#include "config/LangLiteral.h"
#include "config/LangText.h"
#include "config/TextFormat.h"
#include "gui/mainwindow/SearchProgressRelay.h"

#include <QLocale>
#include <QStringList>
#include <algorithm>
#include <climits>

namespace {

QString Count(std::int64_t N) {
    return QLocale().toString(static_cast<qlonglong>(N));
}

QString Size(std::int64_t Bytes) {
    return QString::fromStdString(LocalizedFileSize(Bytes));
}

// Speed and time left only after this much comparing: the first moments say little.
constexpr std::int64_t kSettleMs = 1000;

} // namespace

// Assigning a fresh object clears every counter, flag and the start time, so WholeContent has to
// be set after it.
void TScanProgress::Reset(bool WholeContent) {
    *this = TScanProgress();
    FWholeContent = WholeContent;
}

void TScanProgress::Take(const TSearchProgressItem& Item, std::int64_t NowMs) {
    const TSearchMessage& message = Item.Message;
    switch (message.Phase) {
    case spCountFiles:
        // One message per folder entered; a folded run stands for Count folders.
        FWalked = true;
        // A folded run carries its last message, so the files found is that latest running total,
        // while the folders add up the run's count.
        FFolders += Item.Count;
        FFilesFound = message.Value;
        break;
    case spEndCountFiles:
        FFilesTotal = message.Value;
        FBytesTotal = message.Bytes;
        break;
    case spBeginHash:
        FComparing = true;
        // Speed and time left are measured from this moment.
        FCompareStartMs = NowMs;
        break;
    case spHashFile:
        FComparing = true;
        // Capped at the total: with 10 in total and 9 done, a run of 3 gives min(12, 10) = 10;
        // before any total has arrived, max(0, done) keeps the count where it is.
        FFilesDone = std::min(FFilesDone + Item.Count, std::max(FFilesTotal, FFilesDone));
        FBytesDone += Item.Bytes;
        break;
    case spHashBytes:
        // Whole contents count as they are read, so a few large files do not show the bar
        // full and no time left while they are still being compared.
        FBytesDone += Item.Bytes;
        break;
    case spEndHash:
    case spBeginCountResult:
        FComparing = false;
        break;
    default:
        break;
    }
}

bool TScanProgress::ByBytes() const {
    // Bytes measure the bar only in the whole-content check and only once a nonzero byte total is
    // known, which also keeps BarValue from dividing by zero.
    return FWholeContent && FBytesTotal > 0;
}

int TScanProgress::BarMaximum() const {
    // Thousandths of the bytes, or the file total cut to the int range the bar takes.
    return ByBytes() ? 1000 : static_cast<int>(std::min<std::int64_t>(FFilesTotal, INT_MAX));
}

int TScanProgress::BarValue() const {
    // For 250 of 1000 MB read, 250; the clamp holds the bar within its range if the done counts
    // pass the totals.
    const std::int64_t value = ByBytes() ? FBytesDone * 1000 / FBytesTotal : FFilesDone;
    return static_cast<int>(std::clamp<std::int64_t>(value, 0, BarMaximum()));
}

QString TScanProgress::DurationText(std::int64_t Seconds) {
    // For 3723 seconds: 1 hour, minutes "2" padded to "02", seconds "03", giving "1:02:03"; 42
    // gives "0:42", since without hours the minutes are not padded.
    Seconds = std::max<std::int64_t>(Seconds, 0);
    const std::int64_t hours = Seconds / 3600;
    const QString minutes = QString::number(Seconds / 60 % 60);
    const QString seconds = QString::number(Seconds % 60).rightJustified(2, u'0');
    if (hours == 0)
        return minutes + u':' + seconds;
    return QString::number(hours) + u':' + minutes.rightJustified(2, u'0') + u':' + seconds;
}

QString TScanProgress::Text(std::int64_t NowMs) const {
    if (!FComparing) {
        if (!FWalked)
            return {};
        return FillLangText(LangText("Message", "ProgressWalk", "Folders: %s, files: %s"),
                            {Count(FFolders), Count(FFilesFound)});
    }
    QStringList parts;
    parts << FillLangText(LangText("Message", "ProgressFiles", "Files: %s of %s"),
                          {Count(FFilesDone), Count(FFilesTotal)});
    if (FWholeContent)
        parts << FillLangText(LangText("Message", "ProgressData", "Data: %s of %s"),
                              {Size(FBytesDone), Size(FBytesTotal)});
    const std::int64_t elapsedMs = NowMs - FCompareStartMs;
    // The quick check reads a part of each file, so there files, not bytes, measure the pace.
    const std::int64_t done = FWholeContent ? FBytesDone : FFilesDone;
    const std::int64_t total = FWholeContent ? FBytesTotal : FFilesTotal;
    // After 4000 ms with 100 of 500 files done, (400 × 4000 / 100) / 1000 = 16 s are left, shown
    // as "0:16"; long double keeps the product of remaining work and elapsed time from
    // overflowing.
    if (elapsedMs >= kSettleMs && done > 0) {
        // elapsedMs is at least kSettleMs here, so the bytes-per-second division never divides by
        // zero.
        if (FWholeContent)
            parts << FillLangText(LangText("Message", "ProgressSpeed", "%s/s"),
                                  {Size(FBytesDone * 1000 / elapsedMs)});
        const long double left = static_cast<long double>(std::max<std::int64_t>(total - done, 0)) *
                                 static_cast<long double>(elapsedMs) / done / 1000.0L;
        parts << FillLangText(LangText("Message", "ProgressLeft", "Time left: %s"),
                              {DurationText(static_cast<std::int64_t>(left + 0.5L))});
    }
    return parts.join(QStringLiteral(" \u00B7 "));
}
