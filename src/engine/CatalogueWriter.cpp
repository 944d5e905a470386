// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/CatalogueWriter.h"

#include "engine/Catalogue.h"
#include "engine/IsoDateTime.h"
#include "engine/ResultJson.h"

TCatalogueWriter::TCatalogueWriter(std::ostream& out, const std::vector<std::string>& folders)
    : FOut(out) {
    auto list = nlohmann::ordered_json::array();
    for (const std::string& folder : folders)
        list.push_back(resultjson::PathJson(folder));
    // The header and the opening of the files list are written at once; each Add appends an entry
    // and Finish closes the list.
    FOut << "{\"catalogue\":" << TCatalogue::kVersion << ",\"folders\":" << resultjson::Dump(list)
         << ",\"files\":[";
}

void TCatalogueWriter::Add(const TDuplicateFile& file) {
    // A file without a digest is only counted, never written.
    if (file.Md5.Empty()) {
        ++FLeftOut;
        return;
    }
    const std::string path = file.FileName();
    nlohmann::ordered_json entry = {{"path", path}};
    // "path" is kept even then; the base64 copy holds the exact bytes.
    if (!resultjson::IsValidUtf8(path))
        entry["path_base64"] = resultjson::Base64Encode(path);
    entry["size"] = file.FileSize;
    entry["modified"] = IsoDateTime(file.LastTime);
    entry["created"] = IsoDateTime(file.CreateTime);
    entry["md5"] = file.Md5.Text();
    // A separator goes before every entry but the first, so the list has no trailing comma and
    // each file sits on its own line.
    FOut << (FWritten ? ",\n" : "\n") << resultjson::Dump(entry);
    ++FWritten;
}

void TCatalogueWriter::Finish() {
    FOut << "\n]}\n";
}
