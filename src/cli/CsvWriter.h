// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cli/ResultWriter.h"

#include <string>
#include <string_view>

/// RFC 4180: a header line, one line per file with its 1-based group number, CR LF line
/// ends, the paths' bytes unchanged.
class TCsvWriter final : public TResultWriter {
public:
    void Write(std::ostream& out, const TResultReport& report) override;

    /// The field as it stands in a line: quoted, with quotes doubled, when it holds a
    /// comma, a quote or a line break.
    static std::string Field(std::string_view text);
};
