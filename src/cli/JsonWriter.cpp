// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/JsonWriter.h"

#include "cli/IsoDateTime.h"

#include <nlohmann/json.hpp>

namespace {

std::string Dump(const nlohmann::ordered_json& value) {
    return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

} // namespace

void TJsonWriter::Write(std::ostream& out, const TResultReport& report) {
    out << "{\"mode\":" << Dump(CliModeName(report.Mode)) << ",\"groups\":[";
    bool first = true;
    for (const TDuplicateGroup& group : report.Groups) {
        if (!first)
            out << ',';
        first = false;
        out << Dump(GroupJson(group, report.Mode));
    }
    out << "]}\n";
}

nlohmann::ordered_json TJsonWriter::GroupJson(const TDuplicateGroup& group, TCliMode mode) {
    auto files = nlohmann::ordered_json::array();
    for (const TDuplicateFile* file : group)
        files.push_back({{"path", file->FileName()},
                         {"size", file->FileSize},
                         {"modified", IsoDateTime(file->LastTime)},
                         {"created", IsoDateTime(file->CreateTime)},
                         {"md5", Md5Text(*file, mode)}});
    return files;
}
