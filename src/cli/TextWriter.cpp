// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/TextWriter.h"

// The flag puts a blank line before each group except the first; every path ends with its own
// newline.
void TTextWriter::Write(std::ostream& out, const TResultReport& report) {
    bool first = true;
    for (const TDuplicateGroup& group : report.Groups) {
        if (!first)
            out << '\n';
        first = false;
        for (const TDuplicateFile* file : group)
            out << file->FileName() << '\n';
    }
}
