// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/ResultWriter.h"

#include "cli/CsvWriter.h"
#include "cli/JsonWriter.h"
#include "cli/SummaryWriter.h"
#include "cli/TextWriter.h"
#include "engine/PictureHash.h"

std::unique_ptr<TResultWriter> TResultWriter::Create(const TCliOptions& options) {
    // Summary takes precedence over Format. The text writer serves ofText and any other value.
    if (options.Summary)
        return std::make_unique<TSummaryWriter>();
    switch (options.Format) {
    case ofCsv:
        return std::make_unique<TCsvWriter>();
    case ofJson:
        return std::make_unique<TJsonWriter>();
    case ofText:
        break;
    }
    return std::make_unique<TTextWriter>();
}

// Only cmHash and cmPartial put a digest in Md5. Other modes reuse the field, e.g. the picture
// data Similarity unpacks, so it must not be printed.
std::string TResultWriter::Md5Text(const TDuplicateFile& file, TCliMode mode) {
    return mode == cmHash || mode == cmPartial ? file.Md5.Text() : std::string();
}

int TResultWriter::Similarity(const TDuplicateFile& reference, const TDuplicateFile& file) {
    TPictureInfo a, b;
    // If either file's data cannot be unpacked, the similarity is reported as 0.
    if (!TPictureInfo::Unpack(reference.Md5, a) || !TPictureInfo::Unpack(file.Md5, b))
        return 0;
    return PictureSimilarity(PictureDistance(a.Hash, b.Hash));
}
