// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/results/ItemRow.h"

#include <array>
#include <span>
#include <string>

/// The CSV export of the results list: a header line with the captions of the columns
/// "File Name", "File Size", "Modify time" and "Create time", then one line per row in list
/// order, checked or not: the full path (as VisibleText shows it), the size as the list shows it,
/// the modification and the creation time in the user's short date and long time. Every field is
/// quoted and a quote inside it doubled (RFC 4180), lines end in CR LF, the text is UTF-8 without a
/// byte-order mark.
class TCsvExport final {
public:
    using THeaders = std::array<std::string, 4>;

    /// An empty locale name means the user's locale.
    static std::string BuildCsv(const THeaders& Headers, std::span<const TItemRow> Rows,
                                const std::string& LocaleName = {});
    /// One quoted field.
    static std::string Field(const std::string& Text);

    /// Writes the export to FileName, replacing the file; empty text on success, else the
    /// reason to show the user. The file is written beside and renamed, so a failure leaves
    /// an old file whole, unless its folder allows no new file (then it is written in place).
    static std::string WriteCsv(const std::string& FileName, const THeaders& Headers,
                                std::span<const TItemRow> Rows);
};
