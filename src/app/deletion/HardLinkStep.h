// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/deletion/DeleteGuard.h"
#include "app/deletion/DeleteOptions.h"
#include "app/deletion/DeleteStatus.h"
#include "app/deletion/RemovalAttempt.h"
#include "app/results/ItemRow.h"

#include <cstddef>
#include <functional>
#include <span>
#include <string>

/// The hard-link replacement of one checked file that passed its checks: the kept copy of
/// its group that is still as scanned and holds the same content becomes the file's inode,
/// after the user agreed to any owner, permission or attribute the file would take from it.
class THardLinkStep final {
public:
    using TSend = std::function<int(const TDeleteStatus&)>;

    THardLinkStep(TDeleteGuard& Guard, const TDeleteOptions& Options, TSend Send)
        : FGuard(Guard), FOptions(Options), FSend(std::move(Send)) {}

    TRemovalAttempt Link(std::span<const TItemRow> Rows, std::size_t Index,
                         const platform::TPinnedFile& File);

    /// Empty, or why a link would change the file's owner, group, permissions, ACLs or
    /// extended attributes.
    static std::string AttributesDiffer(const platform::TPinnedFile& File,
                                        const platform::TPinnedFile& Kept);

private:
    TDeleteGuard& FGuard;
    const TDeleteOptions& FOptions;
    TSend FSend;
};
