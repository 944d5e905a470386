// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/ProgressLine.h"

#include "cli/NumberText.h"
#include "platform/UniqueFd.h"

#include <cerrno>
#include <sys/ioctl.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;

// These stages group the engine's phases into what the line shows. Rate restarts its clock
// whenever the stage changes.
enum TStage { stStarting, stCollecting, stCollected, stHashing, stGrouping, stFinishing };

// Any phase not listed here, including 0 before the first message, shows as "Starting".
TStage StageOf(int phase) {
    switch (phase) {
    case spBeginCountFiles:
    case spCountFiles:
        return stCollecting;
    case spEndCountFiles:
        return stCollected;
    case spBeginHash:
    case spHashFile:
        return stHashing;
    case spEndHash:
    case spBeginCountResult:
        return stGrouping;
    case spEndCountResult:
    case spFinish:
        return stFinishing;
    default:
        return stStarting;
    }
}

struct TCell {
    std::string_view Text;
    int Width;
};

// Length of the valid UTF-8 sequence at the start of s and its code point; 0 when invalid.
std::size_t DecodeUtf8(std::string_view s, char32_t& cp) {
    // s must not be empty; Cells only calls this with i below the text's size.
    const auto lead = static_cast<unsigned char>(s[0]);
    // Lead bytes 0x80–0xC1 (continuation bytes and overlong two-byte leads) and 0xF5 and above
    // give length 0.
    std::size_t length = lead < 0x80                   ? 1
                         : lead >= 0xC2 && lead < 0xE0 ? 2
                         : lead >= 0xE0 && lead < 0xF0 ? 3
                         : lead >= 0xF0 && lead < 0xF5 ? 4
                                                       : 0;
    if (length == 0 || length > s.size())
        return 0;
    // The mask keeps the lead's payload bits: 0x7F >> 2 = 0x1F (5 bits) for length 2, 0x0F for 3
    // and 0x07 for 4.
    cp = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if ((c & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (c & 0x3F);
    }
    // An overlong form is rejected here, e.g. E0 80 80 decodes to 0, below the 0x800 minimum for
    // three bytes. Surrogates and values past 0x10FFFF are rejected too.
    static constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    const bool surrogate = cp >= 0xD800 && cp <= 0xDFFF;
    return cp < smallest[length] || surrogate || cp > 0x10FFFF ? 0 : length;
}

// East Asian wide ranges and emoji take two columns; counting a few too many is harmless,
// too few would wrap the line and break the overwriting.
int Columns(char32_t cp) {
    static constexpr char32_t wide[][2] = {
        {0x1100, 0x115F},   {0x2E80, 0xA4CF},   {0xAC00, 0xD7A3}, {0xF900, 0xFAFF},
        {0xFE30, 0xFE4F},   {0xFF00, 0xFF60},   {0xFFE0, 0xFFE6}, {0x1F300, 0x1F64F},
        {0x1F900, 0x1F9FF}, {0x20000, 0x3FFFD},
    };
    for (const auto& range : wide)
        if (cp >= range[0] && cp <= range[1])
            return 2;
    return 1;
}

std::vector<TCell> Cells(std::string_view text) {
    std::vector<TCell> cells;
    for (std::size_t i = 0; i < text.size();) {
        char32_t cp = 0;
        const std::size_t length = DecodeUtf8(text.substr(i), cp);
        // C0 controls, DEL and C1 controls become '?', so a file name cannot put control or escape
        // sequences on the terminal.
        const bool control = cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0);
        if (length == 0 || control)
            cells.push_back({"?", 1});
        else
            cells.push_back({text.substr(i, length), Columns(cp)});
        // An invalid sequence advances one byte, so each bad byte becomes its own '?' and decoding
        // resumes at the next byte.
        i += length == 0 ? 1 : length;
    }
    return cells;
}

std::string Join(const std::vector<TCell>& cells, std::size_t begin, std::size_t end) {
    std::string text;
    for (std::size_t i = begin; i < end; ++i)
        text.append(cells[i].Text);
    return text;
}

// A negative rate (not yet known) gives no text. Otherwise it is rounded to the nearest whole
// number, e.g. 12.6 becomes 13.
std::string RateText(double rate) {
    if (rate < 0)
        return {};
    return ", " + GroupDigits(static_cast<std::int64_t>(rate + 0.5)) + " files/s";
}

std::string StageText(const TProgressSnapshot& s, double rate) {
    switch (StageOf(s.Phase)) {
    case stCollecting:
        return "Collecting: " + GroupDigits(s.FilesCollected) + " files" + RateText(rate);
    case stCollected:
        return "Collected " + GroupDigits(s.FilesCollected) + " files, " +
               GroupDigits(s.Candidates) + " candidates";
    case stHashing:
        return "Hashing " + GroupDigits(s.Hashed) + "/" + GroupDigits(s.HashTotal) + " (" +
               GroupDigits(s.FilesCollected) + " files)" + RateText(rate);
    case stGrouping:
        // Candidates is -1 until the pre-filter reports, so it is shown as 0 until then.
        return "Grouping " + GroupDigits(std::max<std::int64_t>(s.Candidates, 0)) + " candidates";
    case stFinishing:
        return "Finishing";
    case stStarting:
        break;
    }
    return "Starting";
}

} // namespace

TProgressLine::TProgressLine(int fd) : FFd(fd) {}

void TProgressLine::Draw(const TProgressSnapshot& snapshot, bool stopping) {
    const auto now = std::chrono::steady_clock::now();
    // The first draw, and the first after Clear, happen at once; later ones are skipped within 100
    // ms of the last.
    if (FDrawn && now - FLastDraw < 100ms)
        return;
    FLastDraw = now;
    // "\r" returns to column 0 and "\x1b[K" erases whatever a longer previous line left to the
    // right.
    Write("\r" + Format(snapshot, Rate(snapshot), stopping, Width()) + "\x1b[K");
    FDrawn = true;
}

void TProgressLine::Clear() {
    if (FDrawn)
        Write("\r\x1b[K");
    FDrawn = false;
}

std::string TProgressLine::Format(const TProgressSnapshot& snapshot, double rate, bool stopping,
                                  std::size_t width) {
    // The last column stays free: writing into it makes some terminals wrap at once.
    const std::size_t columns = width > 1 ? width - 1 : 1;
    std::string text = (stopping ? "Stopping. " : "") + StageText(snapshot, rate);
    // The stage text's byte count is used as its column count, and it is cut to fit.
    if (text.size() >= columns)
        return text.substr(0, columns);
    const std::size_t room = columns - text.size();
    constexpr std::size_t kShortestPath = 12;
    // A path is added only while hashing, and only when there is room for ": " plus at least 12
    // columns. Example: width 80 gives 79 columns; a 40-byte text leaves room 39, so the path is
    // elided to 37.
    if (StageOf(snapshot.Phase) == stHashing && !snapshot.CurrentFile.empty() &&
        room >= kShortestPath + 2)
        text += ": " + Elide(snapshot.CurrentFile, room - 2);
    return text;
}

std::string TProgressLine::Elide(std::string_view text, std::size_t width) {
    const std::vector<TCell> cells = Cells(text);
    std::size_t total = 0;
    for (const TCell& cell : cells)
        total += static_cast<std::size_t>(cell.Width);
    // A fitting text is still rebuilt from the cells, so control characters and bad bytes are
    // already replaced.
    if (total <= width)
        return Join(cells, 0, cells.size());
    // Below 3 columns there is no room for text around "...", so only dots are returned.
    if (width < 3)
        return std::string(width, '.');
    const std::size_t budget = width - 3;
    std::size_t head = 0;
    std::size_t used = 0;
    // The head takes up to half the budget and the tail the rest. A wide cell that does not fit
    // stops the walk, so the result can be a column short. Example: width 11 gives budget 8, so
    // "abcdefghijklmnop" becomes "abcd...mnop".
    for (; head < cells.size() && used + cells[head].Width <= budget / 2; ++head)
        used += static_cast<std::size_t>(cells[head].Width);
    std::size_t tail = cells.size();
    for (; tail > head && used + cells[tail - 1].Width <= budget; --tail)
        used += static_cast<std::size_t>(cells[tail - 1].Width);
    return Join(cells, 0, head) + "..." + Join(cells, tail, cells.size());
}

double TProgressLine::Rate(const TProgressSnapshot& snapshot) {
    const auto now = std::chrono::steady_clock::now();
    const int stage = StageOf(snapshot.Phase);
    // Resetting the start time on a stage change makes the rate count only the current stage's
    // progress.
    if (stage != FRateStage) {
        FRateStage = stage;
        FStageStart = now;
    }
    const std::chrono::duration<double> elapsed = now - FStageStart;
    // No rate is shown in a stage's first half second, where a tiny elapsed time would give wild
    // figures.
    if (elapsed < 500ms)
        return -1;
    if (stage == stCollecting)
        return static_cast<double>(snapshot.FilesCollected) / elapsed.count();
    if (stage == stHashing)
        return static_cast<double>(snapshot.Hashed) / elapsed.count();
    return -1;
}

std::size_t TProgressLine::Width() const {
    winsize size{};
    // The width is the terminal's column count on this fd; 80 when the fd is not a terminal or
    // reports zero.
    if (ioctl(FFd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return 80;
}

// The result of WriteAll is ignored.
void TProgressLine::Write(const std::string& text) {
    // A progress line is not worth failing for.
    platform::WriteAll(FFd, text);
}
