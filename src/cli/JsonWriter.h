// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cli/ResultWriter.h"

#include <nlohmann/json_fwd.hpp>

/// {"mode": ..., "groups": [[{"path", "size", "modified", "created", "md5"}, ...], ...]},
/// written one group at a time so that a large result never stands in memory twice.
/// Bytes of a path that are not valid UTF-8 become U+FFFD: JSON text must be Unicode.
class TJsonWriter final : public TResultWriter {
public:
    void Write(std::ostream& out, const TResultReport& report) override;

private:
    static nlohmann::ordered_json GroupJson(const TDuplicateGroup& group, TCliMode mode);
};
