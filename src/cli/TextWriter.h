// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cli/ResultWriter.h"

/// The paths of each group, one per line, groups separated by a blank line.
class TTextWriter final : public TResultWriter {
public:
    void Write(std::ostream& out, const TResultReport& report) override;
};
