// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cli/CliOptions.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum TParseAction {
    paRun,
    paHelp,
    paVersion,
    paError,
};

struct TParseResult {
    TParseAction Action = paRun;
    TCliOptions Options;
    std::string Error; ///< one line naming the offending argument when Action is paError
};

/// Turns the command line into checked options without starting anything, so that bad
/// input ends the program before a single folder is read.
class TOptionParser final {
public:
    /// args: the arguments after the program name.
    explicit TOptionParser(std::vector<std::string> args);

    TParseResult Parse();

    /// A size such as 4096, 100K, 1.5G or 2tb (1024-based, case-insensitive; fractions of
    /// a byte are dropped); nothing for negative, malformed or out-of-range text.
    static std::optional<std::int64_t> ParseSize(std::string_view text);

    /// The path made absolute against the current folder and normalised lexically,
    /// without a trailing '/' except for "/" itself; empty when that fails.
    static std::string AbsolutePath(const std::string& path);

    static std::string HelpText();

private:
    bool ParseArgument();
    bool ParseOption(const std::string& arg);
    bool ApplyOption(std::string_view name, const std::string& value);
    bool ApplyEnum(std::string_view name, const std::string& value);
    bool ApplySize(std::string_view name, const std::string& value, std::int64_t& size);
    bool ApplyList(std::string_view name, const std::string& value);
    bool ApplyAction(std::string_view name, const std::string& value);
    bool CheckActions();
    bool ApplyBackupCheck(std::string_view name, const std::string& value);
    bool CheckBackupCheck();
    bool AddLocation(const std::string& arg);
    bool CheckSizes();
    bool Fail(std::string message);

    std::vector<std::string> FArgs;
    std::size_t FIndex = 0;
    bool FOptionsEnded = false;
    bool FSimilarityGiven = false;
    TParseResult FResult;
};
