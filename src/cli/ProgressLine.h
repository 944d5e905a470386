// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cli/ProgressState.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

/// The self-overwriting progress line on a terminal: phase, counts, rate and the file
/// being hashed, elided in the middle to the terminal's width.
class TProgressLine final {
public:
    explicit TProgressLine(int fd);

    /// Redraws the line, at most every 100 ms.
    void Draw(const TProgressSnapshot& snapshot, bool stopping);
    /// Removes the line, so that what follows starts on a clean line.
    void Clear();

    /// The line's text for a terminal of the given width in columns; rate in files per
    /// second, negative when not yet known.
    static std::string Format(const TProgressSnapshot& snapshot, double rate, bool stopping,
                              std::size_t width);
    /// The bytes as safe terminal text: control characters and invalid UTF-8 become '?',
    /// and at most width columns, the middle replaced by "..." when it is too long.
    static std::string Elide(std::string_view text, std::size_t width);

private:
    double Rate(const TProgressSnapshot& snapshot);
    std::size_t Width() const;
    void Write(const std::string& text);

    int FFd;
    bool FDrawn = false;
    std::chrono::steady_clock::time_point FLastDraw;
    int FRateStage = -1;
    std::chrono::steady_clock::time_point FStageStart;
};
