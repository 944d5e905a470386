/*
 * Keeps one day's deletion lines in memory under FLock and rewrites that day's whole file on each
 * write. LoadTodayLog reads any existing file for the day, recognises a UTF-8, UTF-16 LE or UTF-16
 * BE byte-order mark, turns the text into UTF-8 lines and remembers the encoding, so that
 * EncodedLines writes the file back in the same form. WriteDeleteLog adds formatted lines and
 * first writes out the earlier day's lines when the clock has crossed into a new day. Flush and
 * WriteDeleteLog both write through WriteLocked, which reports the first failure once through the
 * handler.
 */
#include "app/DeleteLog.h"

#include "app/DateTimeParts.h"
#include "platform/AtomicFile.h"
#include "platform/LocalTime.h"
#include "platform/LocaleInfo.h"

#include <QString>
#include <cstdio>
#include <utility>

namespace {

// 256 MiB, passed as the read limit for today's file; when the read does not return rrOk, the log
// starts empty.
constexpr std::size_t kMaxLogBytes = 256u << 20;

// The separator the locale's long time puts after the hours, ":" in most locales.
std::string LocaleTimeSeparator() {
    const std::string pattern = platform::LongTimePattern();
    // Example: for "HH.mm.ss", i moves past "HH" to 2, the first 'm' is at 3, and the separator is
    // ".". There is no hour, the minutes directly follow the hours, or the text between them holds
    // a quote: in each of these cases ":" is used.
    std::size_t i = pattern.find_first_of("hH");
    if (i == std::string::npos)
        return ":";
    while (i < pattern.size() && (pattern[i] == 'h' || pattern[i] == 'H'))
        ++i;
    const std::size_t next = pattern.find_first_of("m", i);
    if (next == std::string::npos || next == i)
        return ":";
    std::string separator = pattern.substr(i, next - i);
    return separator.find('\'') == std::string::npos ? separator : ":";
}

std::string TwoDigits(int value) {
    char text[8];
    std::snprintf(text, sizeof text, "%02d", value);
    return text;
}

std::string DateText(const TDateTimeParts& parts) {
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", parts.Year, parts.Month, parts.Day);
    return text;
}

// CR LF, a lone CR and a lone LF each end a line, and a final line break adds no empty line;
// "a\r\n\r\nb" gives "a", "", "b".
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end;
        if (start < text.size() && text[start] == '\r')
            ++start;
        if (start < text.size() && text[start] == '\n')
            ++start;
    }
    return lines;
}

std::string FromUtf16(const std::string& bytes, bool bigEndian) {
    std::u16string units;
    // Starts at 2 to skip the byte-order mark, and an odd trailing byte is dropped; in big-endian
    // order, the bytes 0x00 0x41 give the unit 0x0041.
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
        const auto a = static_cast<unsigned char>(bytes[i]);
        const auto b = static_cast<unsigned char>(bytes[i + 1]);
        units += static_cast<char16_t>(bigEndian ? (a << 8) | b : (b << 8) | a);
    }
    return QString::fromStdU16String(units).toStdString();
}

std::string ToUtf16(const std::string& text, bool bigEndian) {
    // The mark comes first, then each UTF-16 code unit in the chosen byte order, as LoadTodayLog
    // expects to find it.
    std::string bytes = bigEndian ? std::string("\xFE\xFF", 2) : std::string("\xFF\xFE", 2);
    for (const char16_t unit : QString::fromStdString(text).toStdU16String()) {
        const char high = static_cast<char>(unit >> 8);
        const char low = static_cast<char>(unit & 0xFF);
        bytes += bigEndian ? high : low;
        bytes += bigEndian ? low : high;
    }
    return bytes;
}

} // namespace

TDeleteLog::TDeleteLog(std::string LogFolder, TClock Now)
    : FFolder(std::move(LogFolder)),
      FNow(Now ? std::move(Now) : TClock(&platform::NowLocalDateTime)),
      FTimeSeparator(LocaleTimeSeparator()) {
    // Appending the slash here lets GetLogFileName join the folder and the file name directly; an
    // empty folder becomes "/".
    if (FFolder.empty() || FFolder.back() != '/')
        FFolder += '/';
}

std::string TDeleteLog::GetLogFileName(double Day) const {
    return FFolder + DateText(DecodeDateTime(Day)) + ".txt";
}

std::string TDeleteLog::LogLine(double When, const std::string& Path, bool Succeeded) const {
    const TDateTimeParts parts = DecodeDateTime(When);
    return DateText(parts) + " " + TwoDigits(parts.Hour) + FTimeSeparator +
           TwoDigits(parts.Minute) + FTimeSeparator + TwoDigits(parts.Second) + " File:" + Path +
           " DelSuccess:" + (Succeeded ? "True" : "False");
}

// The state is reset before the read, so a missing or unreadable file leaves an empty log that
// will be written as UTF-8 without a mark.
void TDeleteLog::LoadTodayLog() {
    const std::lock_guard lock(FLock);
    FLogDay = FNow();
    FLines.clear();
    FEncoding = enUtf8;
    std::string bytes;
    if (platform::ReadWholeFile(GetLogFileName(FLogDay), kMaxLogBytes, bytes) !=
        platform::TReadResult::rrOk)
        return;
    // The mark is removed or the text converted so that FLines always holds UTF-8, while FEncoding
    // keeps the file's own form for the rewrite.
    if (bytes.starts_with("\xEF\xBB\xBF")) {
        FEncoding = enUtf8Bom;
        bytes.erase(0, 3);
    } else if (bytes.starts_with("\xFF\xFE")) {
        FEncoding = enUtf16Le;
        bytes = FromUtf16(bytes, false);
    } else if (bytes.starts_with("\xFE\xFF")) {
        FEncoding = enUtf16Be;
        bytes = FromUtf16(bytes, true);
    }
    FLines = SplitLines(bytes);
}

void TDeleteLog::WriteDeleteLog(const std::string& Path, bool Succeeded) {
    const std::lock_guard lock(FLock);
    const double now = FNow();
    // Compares day numbers, not times, so only a change of calendar day writes the earlier lines
    // out.
    if (DecodeDateTime(now).DayNumber != DecodeDateTime(FLogDay).DayNumber) {
        // The earlier day's lines go to their own file. When that fails they stay, and the
        // new line joins them, so the next write (at the latest at exit) still has them all.
        if (FLines.empty() || WriteLocked()) {
            FLines.clear();
            FEncoding = enUtf8;
            FLogDay = now;
        }
    }
    FLines.push_back(LogLine(now, Path, Succeeded));
}

bool TDeleteLog::Flush() {
    const std::lock_guard lock(FLock);
    return FLines.empty() || WriteLocked();
}

// Every line, the last included, ends in CR LF before the text is encoded.
std::string TDeleteLog::EncodedLines() const {
    std::string text;
    for (const std::string& line : FLines)
        text += line + "\r\n";
    switch (FEncoding) {
    case enUtf8Bom:
        return "\xEF\xBB\xBF" + text;
    case enUtf16Le:
        return ToUtf16(text, false);
    case enUtf16Be:
        return ToUtf16(text, true);
    case enUtf8:
        break;
    }
    return text;
}

// Callers must hold FLock. The handler runs with the lock still held, so it must not call this
// log's locking methods, because std::mutex is not recursive.
bool TDeleteLog::WriteLocked() {
    const std::string name = GetLogFileName(FLogDay);
    if (platform::WriteFileAtomically(name, EncodedLines()))
        return true;
    // FFailed is never cleared, so the handler runs at most once for each log, even when a later
    // write succeeds.
    if (!FFailed) {
        FFailed = true;
        if (FFailedHandler)
            FFailedHandler(name);
    }
    return false;
}

bool TDeleteLog::WriteFailed() const {
    const std::lock_guard lock(FLock);
    return FFailed;
}

void TDeleteLog::SetWriteFailedHandler(std::function<void(const std::string&)> Handler) {
    const std::lock_guard lock(FLock);
    FFailedHandler = std::move(Handler);
}

std::vector<std::string> TDeleteLog::LogList() const {
    const std::lock_guard lock(FLock);
    // A copy, taken under the lock, so the caller can read it while the worker keeps adding lines.
    return FLines;
}
