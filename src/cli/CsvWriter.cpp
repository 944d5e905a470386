// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/CsvWriter.h"

#include "engine/IsoDateTime.h"
#include "engine/PictureHash.h"

// Groups are numbered from 1 in report.Groups' order, so every row of one group carries the same
// number. In pictures mode the width and height are unpacked from the file's Md5 field, and the
// similarity is measured against the group's first file, so that first file is compared with
// itself.
void TCsvWriter::Write(std::ostream& out, const TResultReport& report) {
    const bool pictures = report.Mode == cmPictures;
    out << (pictures ? "group,path,size,modified,created,md5,width,height,similarity\r\n"
                     : "group,path,size,modified,created,md5\r\n");
    std::size_t number = 0;
    for (const TDuplicateGroup& group : report.Groups) {
        ++number;
        for (const TDuplicateFile* file : group) {
            out << number << ',' << Field(file->FileName()) << ',' << file->FileSize << ','
                << IsoDateTime(file->LastTime) << ',' << IsoDateTime(file->CreateTime) << ','
                << Md5Text(*file, report.Mode);
            if (pictures) {
                TPictureInfo info;
                TPictureInfo::Unpack(file->Md5, info);
                out << ',' << info.Width << ',' << info.Height << ','
                    << Similarity(*group.front(), *file);
            }
            out << "\r\n";
        }
    }
}

// A text without a comma, quote, CR or LF comes back unchanged. Otherwise the whole field is
// wrapped in quotes and each quote inside is doubled. For example, say "hi" becomes "say ""hi""",
// and a,b becomes "a,b".
std::string TCsvWriter::Field(std::string_view text) {
    if (text.find_first_of(",\"\r\n") == std::string_view::npos)
        return std::string(text);
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}
