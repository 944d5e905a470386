// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cli/ResultWriter.h"

/// A few lines for a person or a log: groups, files in them, the space the copies beyond
/// the first of each group take, the files collected and the time taken.
class TSummaryWriter final : public TResultWriter {
public:
    void Write(std::ostream& out, const TResultReport& report) override;
    /// For a list (missing or unique files): their number and bytes.
    static void WriteList(std::ostream& out, const TResultReport& report, std::int64_t files);

    /// Bytes that would be freed by keeping one file of each group.
    static std::int64_t ExtraBytes(const TDuplicateResult& groups);
};
