// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cli/ResultWriter.h"

/// The document of resultjson (ResultJson.h), written one group at a time so that a large
/// result never stands in memory twice.
class TJsonWriter final : public TResultWriter {
public:
    void Write(std::ostream& out, const TResultReport& report) override;
};
