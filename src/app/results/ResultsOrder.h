// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/results/FileItemData.h"
#include "engine/FolderGroups.h"
#include "engine/WildcardMask.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

struct TDuplicateFile;

/// The totals of the status line: what the shown groups hold and what the ticked files free.
struct TResultTotals {
    std::int64_t Groups = 0;
    std::int64_t Files = 0;
    /// Bytes taken by every shown copy beyond the largest of its group.
    std::int64_t Wasted = 0;
    /// Shown rows ticked, and what they free.
    std::int64_t Checked = 0;
    std::int64_t CheckedBytes = 0;
    /// Rows ticked but hidden by the filter: no run acts on them while hidden.
    std::int64_t HiddenChecked = 0;
};

/// The ticks of the rows, shown and hidden apart.
struct TCheckCounts {
    int Checked = 0; ///< shown rows ticked
    std::int64_t CheckedBytes = 0;
    std::int64_t HiddenChecked = 0;
};
TCheckCounts CountChecks(std::span<const TFileItemData> Rows);

/// The rows the list shows: indexes into the rows in load order, by group, each group's band
/// and the totals of what is shown.
struct TShownRows {
    std::vector<std::uint32_t> View;
    /// Per shown row: its group takes the second band colour.
    std::vector<bool> Band;
    std::int64_t Groups = 0;
    /// Bytes taken by every shown copy beyond the largest of its group.
    std::int64_t Wasted = 0;

    /// The bands anew after rows left the view: groups alternate from the top.
    void RecountBands(std::span<const TFileItemData> Rows);
    /// Groups and wasted bytes anew from the shown rows.
    void RecountTotals(std::span<const TFileItemData> Rows);
};

/// The order and the filter of the results list, apart from any widget: which rows are shown
/// and in what order. A group always stays together; sorting orders the rows inside each group
/// and then the groups by their first row, and both sorts are stable, so equal keys keep the
/// order the search delivered.
class TResultsOrder final {
public:
    /// Sort keys: the list's columns in their order, or the space a group's extra copies take.
    enum TSortKey {
        skNone = -1, ///< the order the search delivered (by size, ascending)
        skFileName,
        skFolderName,
        skFileSize,
        skLastDate,
        skCreateDate,
        skDimensions, ///< a picture's pixels (the similar-pictures mode)
        skSimilarity, ///< how alike a picture is to its group's reference
        skWasted,
    };

    /// False when Key is no sort key or nothing changes.
    bool SetSort(int Key, bool Descending);
    int SortKey() const { return FKey; }
    bool Descending() const { return FDescending; }

    /// Shows only rows whose full path contains Text (ASCII letters in any case), or, when
    /// Text holds '*' or '?', whose full path or name matches it as a wildcard mask. Empty
    /// shows every row. False when nothing changes.
    bool SetFilter(const std::string& Text);
    const std::string& Filter() const { return FFilter; }
    bool Hides(const TDuplicateFile& File) const;

    /// Rows stand for folders with these contents (null: files). The last column's key is
    /// then each folder's number of files.
    void SetFolderContents(const TFolderContents* Contents) { FFolders = Contents; }

    /// Rows stand for pictures whose records hold their size and hash (the similar-pictures
    /// mode). Only then do the dimension and similarity keys order anything.
    void SetPictures(bool On) { FPictures = On; }
    bool Pictures() const { return FPictures; }

    /// Sorted or filtered: the load-time band colours no longer alternate.
    bool Custom() const { return FKey != skNone || !FFilter.empty(); }

    /// Lays the rows out that the filter leaves (Hidden clear), by group, in this order.
    TShownRows Arrange(std::span<const TFileItemData> Rows) const;

private:
    int FKey = skNone;
    bool FDescending = false;
    std::string FFilter;
    std::optional<TWildcardMask> FMask;
    const TFolderContents* FFolders = nullptr;
    bool FPictures = false;
};

/// A picture's size in pixels as its record holds it; 0 for a record without one. Only for
/// records of the similar-pictures mode: other modes keep a digest in the same place.
std::uint64_t PicturePixels(const TDuplicateFile& File);

/// How alike File is to Reference, its group's reference picture: 0 to 100, 100 for the
/// same hash (the reference itself, an exact copy); -1 when either holds no picture. Only
/// for records of the similar-pictures mode.
int PictureSimilarityTo(const TDuplicateFile& Reference, const TDuplicateFile& File);
