// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ResultFile.h"

#include "app/ProtectedFolders.h"

bool SaveResultFile(const std::string& Path, std::span<const TItemRow> Rows, TDuplicateType Mode,
                    const std::vector<std::string>& ProtectedFolders, std::string& Error) {
    (void)Path;
    (void)Rows;
    (void)Mode;
    (void)ProtectedFolders;
    Error = "not available yet";
    return false;
}

// Flattens the groups in order. index counts files across all groups so that it lines up with the
// Checked and Changed flags; where those vectors are shorter, the remaining rows count as
// unchecked and unchanged.
std::vector<TItemRow> TLoadedResult::ItemRows() const {
    std::vector<TItemRow> rows;
    std::size_t index = 0;
    for (std::size_t g = 0; g < Result.size(); ++g)
        for (const TDuplicateFile* file : Result[g]) {
            TItemRow row;
            row.DupFile = file;
            row.Group = static_cast<std::uint32_t>(g);
            row.Protected = InProtectedFolder(file->FileName(), ProtectedFolders);
            // A row is ticked only when its saved flag is set, it is not in a protected folder and
            // it is not marked as changed.
            row.Checked = index < Checked.size() && Checked[index] && !row.Protected &&
                          !(index < Changed.size() && Changed[index]);
            rows.push_back(row);
            ++index;
        }
    return rows;
}

bool LoadResultFile(const std::string& Path, TLoadedResult& Out, std::string& Error) {
    (void)Path;
    Out = TLoadedResult();
    Error = "not available yet";
    return false;
}
