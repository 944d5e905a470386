// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/deletion/DeleteLog.h"

#include "app/deletion/DateTimeParts.h"
#include "config/VisibleText.h"
#include "platform/AtomicFile.h"
#include "platform/LocalTime.h"
#include "platform/LocaleInfo.h"
#include "platform/TextCodec.h"
#include "platform/UniqueFd.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

constexpr std::size_t kMaxLogBytes = 256u << 20;

// The separator the locale's long time puts after the hours, ":" in most locales.
std::string LocaleTimeSeparator() {
    const std::string pattern = platform::LongTimePattern();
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

platform::TByteOrder ByteOrder(bool bigEndian) {
    return bigEndian ? platform::TByteOrder::boBigEndian : platform::TByteOrder::boLittleEndian;
}

// The byte-order mark is not part of the text.
std::string FromUtf16(const std::string& bytes, bool bigEndian) {
    return platform::Utf16ToUtf8(std::string_view(bytes).substr(2), ByteOrder(bigEndian));
}

std::string ToUtf16(const std::string& text, bool bigEndian) {
    return platform::Utf8ToUtf16(text, ByteOrder(bigEndian));
}

// The lines as the file at fd wants them appended: in the encoding its byte-order mark
// names, and after a line break when the file's last line lacks one.
std::string BytesToAppend(int fd, off_t size, const std::string& text) {
    std::string head(static_cast<std::size_t>(std::min<off_t>(size, 3)), '\0');
    if (!platform::ReadFullyAt(fd, head.data(), head.size(), 0))
        return text;
    const bool utf16le = head.starts_with("\xFF\xFE");
    const bool utf16be = head.starts_with("\xFE\xFF");
    const bool utf16 = utf16le || utf16be;
    const off_t mark = utf16 ? 2 : (head.starts_with("\xEF\xBB\xBF") ? 3 : 0);
    const off_t unit = utf16 ? 2 : 1;
    std::string last(static_cast<std::size_t>(unit), '\0');
    const bool broken =
        size - mark >= unit && platform::ReadFullyAt(fd, last.data(), last.size(), size - unit) &&
        last != (utf16le ? std::string("\n\0", 2) : (utf16be ? std::string("\0\n", 2) : "\n"));
    const std::string lines = broken ? "\r\n" + text : text;
    return utf16 ? ToUtf16(lines, utf16be) : lines;
}

// Appends the text to the file by one write, holding the file's exclusive lock so that
// another writer's lines never interleave with these; a write that fails half-way is cut
// off again, so no broken line stays behind.
bool AppendToFile(const std::string& name, const std::string& text) {
    TUniqueFd fd(::open(name.c_str(),
                        O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666));
    struct stat info {};
    if (!fd.Valid() || ::fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    while (::flock(fd.Get(), LOCK_EX) != 0)
        if (errno != EINTR)
            return false;
    if (::fstat(fd.Get(), &info) != 0)
        return false;
    if (!platform::WriteAll(fd.Get(), BytesToAppend(fd.Get(), info.st_size, text))) {
        const int error = errno;
        (void)::ftruncate(fd.Get(), info.st_size);
        errno = error;
        return false;
    }
    // A failed close can be a network file system's late write error: the lines are then
    // tried again (twice on disk rather than not at all).
    return fd.Reset();
}

} // namespace

TDeleteLog::TDeleteLog(std::string LogFolder, TClock Now)
    : FFolder(std::move(LogFolder)),
      FNow(Now ? std::move(Now) : TClock(&platform::NowLocalDateTime)),
      FTimeSeparator(LocaleTimeSeparator()) {
    if (FFolder.empty() || FFolder.back() != '/')
        FFolder += '/';
}

std::string TDeleteLog::GetLogFileName(double Day) const {
    return FFolder + DateText(DecodeDateTime(Day)) + ".txt";
}

std::string TDeleteLog::LogLine(double When, const std::string& Path, bool Succeeded,
                                const std::string& LinkTarget, bool Shared) const {
    const TDateTimeParts parts = DecodeDateTime(When);
    return DateText(parts) + " " + TwoDigits(parts.Hour) + FTimeSeparator +
           TwoDigits(parts.Minute) + FTimeSeparator + TwoDigits(parts.Second) +
           " File:" + EscapedLogText(Path) + " DelSuccess:" + (Succeeded ? "True" : "False") +
           (LinkTarget.empty() ? std::string()
                               : (Shared ? " Shared:" : " Link:") + EscapedLogText(LinkTarget));
}

void TDeleteLog::LoadTodayLog() {
    const std::lock_guard lock(FLock);
    FLogDay = FNow();
    FLines.clear();
    std::string bytes;
    if (platform::ReadWholeFile(GetLogFileName(FLogDay), kMaxLogBytes, bytes) !=
        platform::TReadResult::rrOk)
        return;
    if (bytes.starts_with("\xEF\xBB\xBF"))
        bytes.erase(0, 3);
    else if (bytes.starts_with("\xFF\xFE"))
        bytes = FromUtf16(bytes, false);
    else if (bytes.starts_with("\xFE\xFF"))
        bytes = FromUtf16(bytes, true);
    FLines = SplitLines(bytes);
}

void TDeleteLog::WriteDeleteLog(const std::string& Path, bool Succeeded,
                                const std::string& LinkTarget, bool Shared) {
    const std::lock_guard lock(FLock);
    const double now = FNow();
    if (DecodeDateTime(now).DayNumber != DecodeDateTime(FLogDay).DayNumber) {
        FLines.clear();
        FLogDay = now;
    }
    std::string line = LogLine(now, Path, Succeeded, LinkTarget, Shared);
    FLines.push_back(line);
    FWaiting.push_back({now, std::move(line)});
    WriteWaitingLocked();
}

bool TDeleteLog::Flush() {
    const std::lock_guard lock(FLock);
    return WriteWaitingLocked();
}

// Writes the waiting lines in their order, those of one day by one append to that day's
// file; stops at the first failure, so that lines never reach a file out of order.
bool TDeleteLog::WriteWaitingLocked() {
    while (!FWaiting.empty()) {
        const std::int64_t day = DecodeDateTime(FWaiting.front().Day).DayNumber;
        std::size_t count = 0;
        std::string text;
        for (; count < FWaiting.size() && DecodeDateTime(FWaiting[count].Day).DayNumber == day;
             ++count)
            text += FWaiting[count].Line + "\r\n";
        const std::string name = GetLogFileName(FWaiting.front().Day);
        if (!AppendToFile(name, text)) {
            if (!FFailed) {
                FFailed = true;
                if (FFailedHandler)
                    FFailedHandler(name);
            }
            return false;
        }
        FWaiting.erase(FWaiting.begin(), FWaiting.begin() + static_cast<std::ptrdiff_t>(count));
    }
    return true;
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
    return FLines;
}
