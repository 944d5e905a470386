// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/JsonWriter.h"

#include "engine/PictureHash.h"
#include "engine/ResultJson.h"

// The report's mode name is mapped to the engine's TDuplicateType, falling back to dtMd5 when the
// name is not known. row counts files across every group, because report.Checked is one flat list
// in group order. A file past the end of that list is written as unchecked. With no list at all,
// checked stays empty.
void TJsonWriter::Write(std::ostream& out, const TResultReport& report) {
    const TDuplicateType mode = resultjson::ModeOfName(CliModeName(report.Mode)).value_or(dtMd5);
    out << "{\"mode\":" << resultjson::Dump(resultjson::ModeName(mode));
    // Marks a list that is no group of duplicates, so that nothing acts on it.
    if (report.List == rlUnique)
        out << ",\"list\":\"unique\"";
    if (!report.Protected.empty()) {
        auto folders = nlohmann::ordered_json::array();
        for (const std::string& folder : report.Protected)
            folders.push_back(resultjson::PathJson(folder));
        out << ",\"protected\":" << resultjson::Dump(folders);
    }
    out << ",\"groups\":[";
    std::size_t row = 0;
    // first puts a comma before every group but the first, so an empty result writes "groups":[].
    bool first = true;
    for (const TDuplicateGroup& group : report.Groups) {
        if (!first)
            out << ',';
        first = false;
        auto files = nlohmann::ordered_json::array();
        for (const TDuplicateFile* file : group) {
            std::optional<bool> checked;
            if (report.Checked)
                checked = row < report.Checked->size() && (*report.Checked)[row];
            auto json = resultjson::FileJson(*file, mode, checked);
            if (mode == dtPictures)
                json["similarity"] = Similarity(*group.front(), *file);
            files.push_back(std::move(json));
            ++row;
        }
        // Each group is dumped and written as soon as it is built, so only one group's JSON is
        // held at a time.
        out << resultjson::Dump(files);
    }
    out << "]}\n";
}
