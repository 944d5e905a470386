// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/results/ResultsOrder.h"

#include "engine/DuplicateFile.h"
#include "engine/PictureHash.h"

#include <algorithm>
#include <numeric>
#include <unordered_map>

namespace {

// Lowers only the ASCII capitals; every other byte, including each byte of a multibyte UTF-8
// character, passes unchanged, so non-ASCII text compares byte for byte.
char FoldAscii(char C) {
    return C >= 'A' && C <= 'Z' ? static_cast<char>(C - 'A' + 'a') : C;
}

/// Case-blind for ASCII letters, byte for byte otherwise.
int CompareFolded(std::string_view A, std::string_view B) {
    // Files of one folder share its text, and folders share long beginnings: skip the equal
    // bytes at memory speed before folding letters.
    if (A.data() == B.data() && A.size() == B.size())
        return 0;
    // Bytes that are equal unfolded are also equal folded, so folding can start at the first raw
    // difference. For example, "/home/Ann" against "/home/ann" first differs at index 6, where 'A'
    // and 'a' fold alike, so the comparison goes on to the end.
    const std::size_t common = std::min(A.size(), B.size());
    const auto first =
        std::mismatch(A.begin(), A.begin() + static_cast<std::ptrdiff_t>(common), B.begin());
    for (auto i = static_cast<std::size_t>(first.first - A.begin()); i < common; ++i) {
        // Comparing as unsigned char sorts bytes from 0x80 up after all ASCII, whatever the
        // signedness of char.
        const auto a = static_cast<unsigned char>(FoldAscii(A[i]));
        const auto b = static_cast<unsigned char>(FoldAscii(B[i]));
        if (a != b)
            return a < b ? -1 : 1;
    }
    // With the common part equal, the shorter text sorts first: "abc" before "abcd".
    return A.size() == B.size() ? 0 : (A.size() < B.size() ? -1 : 1);
}

// Case-blind substring search on ASCII, used by the filter box on the full path.
bool ContainsFolded(std::string_view Text, std::string_view Needle) {
    return std::search(Text.begin(), Text.end(), Needle.begin(), Needle.end(),
                       [](char A, char B) { return FoldAscii(A) == FoldAscii(B); }) != Text.end();
}

// A three-way result from operator< alone, so doubles such as the times work; values that are
// neither less nor greater give 0.
template <class T> int Compare(T A, T B) {
    return A < B ? -1 : (B < A ? 1 : 0);
}

// An unknown key gives 0, so the stable sorts keep the rows as they were.
int CompareBy(int Key, const TDuplicateFile& A, const TDuplicateFile& B) {
    switch (Key) {
    case TResultsOrder::skFileName:
        return CompareFolded(A.Name, B.Name);
    case TResultsOrder::skFolderName:
        return CompareFolded(A.FolderPath(), B.FolderPath());
    case TResultsOrder::skFileSize:
        return Compare(A.FileSize, B.FileSize);
    case TResultsOrder::skLastDate:
        return Compare(A.LastTime, B.LastTime);
    case TResultsOrder::skCreateDate:
        return Compare(A.CreateTime, B.CreateTime);
    default:
        return 0;
    }
}

/// One group of shown rows while the view is laid out: [Begin, End) in the list of shown
/// indexes.
struct TShownGroup {
    // Begin and End index the list of shown indexes, not the rows.
    std::uint32_t Begin;
    std::uint32_t End;
    // The sum of the shown files' sizes less the largest of them. Sizes 10, 10 and 10 give 30 - 10
    // = 20.
    std::int64_t Wasted;
    /// The group's first row in load order, shown or not: its reference picture.
    std::uint32_t First;
};

/// The shown rows by group, in load order; each group's wasted space on the way.
void CollectShown(std::span<const TFileItemData> Rows, std::vector<std::uint32_t>& Shown,
                  std::vector<TShownGroup>& Groups) {
    Shown.reserve(Rows.size());
    // The inner loop advances i. A group is a run of neighbouring rows with one Group number, so
    // the rows must arrive grouped.
    for (std::size_t i = 0; i < Rows.size();) {
        const std::uint32_t group = Rows[i].Group;
        const auto first = static_cast<std::uint32_t>(i);
        const auto begin = static_cast<std::uint32_t>(Shown.size());
        std::int64_t sum = 0;
        std::int64_t largest = 0;
        for (; i < Rows.size() && Rows[i].Group == group; ++i) {
            // A hidden row is neither shown nor counted in the wasted space.
            if (Rows[i].Hidden)
                continue;
            Shown.push_back(static_cast<std::uint32_t>(i));
            sum += Rows[i].DupFile->FileSize;
            largest = std::max(largest, Rows[i].DupFile->FileSize);
        }
        // A group whose rows are all hidden is dropped, but First is still taken from a shown or
        // hidden row.
        if (Shown.size() > begin)
            Groups.push_back(
                {begin, static_cast<std::uint32_t>(Shown.size()), sum - largest, first});
    }
}

/// Per row index, the rank of its folder among the shown folders. Folders repeat across the
/// rows: each distinct folder's path is built and compared once, and the rows by its rank.
std::vector<std::uint32_t> FolderRanks(std::span<const TFileItemData> Rows,
                                       const std::vector<std::uint32_t>& Shown) {
    // Keyed by FolderKey, so each distinct key costs one FolderPath call.
    std::unordered_map<const void*, std::uint32_t> slot;
    std::vector<std::string> folders;
    // Indexed by row; rows that are not shown stay 0 and are never read.
    std::vector<std::uint32_t> folderRank(Rows.size());
    for (std::uint32_t index : Shown) {
        const TDuplicateFile& file = *Rows[index].DupFile;
        const auto [it, added] =
            slot.try_emplace(file.FolderKey(), static_cast<std::uint32_t>(folders.size()));
        if (added)
            folders.push_back(file.FolderPath());
        // For now this holds the folder's slot; the rank replaces it at the end.
        folderRank[index] = it->second;
    }
    std::vector<std::uint32_t> order(folders.size());
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t A, std::uint32_t B) {
        return CompareFolded(folders[A], folders[B]) < 0;
    });
    // Equal texts at different addresses share one rank.
    std::vector<std::uint32_t> rankOf(folders.size());
    std::uint32_t rank = 0;
    for (std::size_t k = 0; k < order.size(); ++k) {
        // The rank grows only when the folded text changes. Folders "/a", "/A" and "/b" get ranks
        // 0, 0 and 1.
        if (k > 0 && CompareFolded(folders[order[k - 1]], folders[order[k]]) != 0)
            ++rank;
        rankOf[order[k]] = rank;
    }
    for (std::uint32_t index : Shown)
        folderRank[index] = rankOf[folderRank[index]];
    return folderRank;
}

/// Per row index, the picture key of Key: pixels, or the similarity to the group's reference.
std::vector<std::uint64_t> PictureKeys(std::span<const TFileItemData> Rows, int Key,
                                       const std::vector<std::uint32_t>& Shown,
                                       const std::vector<TShownGroup>& Groups) {
    // Keys of rows that are not shown stay 0 and are never compared.
    std::vector<std::uint64_t> keys(Rows.size(), 0);
    for (const TShownGroup& group : Groups)
        for (std::uint32_t k = group.Begin; k < group.End; ++k) {
            // Similarity is measured against the group's first row in load order, even when that
            // row is hidden. Adding 1 turns the -1 for "no info" into 0.
            const TDuplicateFile& file = *Rows[Shown[k]].DupFile;
            // A row without a picture's info sorts below every picture.
            keys[Shown[k]] = Key == TResultsOrder::skDimensions
                                 ? PicturePixels(file)
                                 : static_cast<std::uint64_t>(
                                       PictureSimilarityTo(*Rows[group.First].DupFile, file) + 1);
        }
    return keys;
}

/// Within each group first, so that a group's place follows its first row.
void SortByColumn(std::span<const TFileItemData> Rows, int Key, bool Descending,
                  const TFolderContents* Folders, bool Pictures, std::vector<std::uint32_t>& Shown,
                  std::vector<TShownGroup>& Groups) {
    const bool pictureKey =
        Key == TResultsOrder::skDimensions || Key == TResultsOrder::skSimilarity;
    // Other modes keep a digest where a picture's info would be: nothing to order by.
    if (pictureKey && !Pictures)
        return;
    // Folder ranks and picture keys are built once per sort, not once per comparison.
    std::vector<std::uint32_t> folderRank;
    if (Key == TResultsOrder::skFolderName)
        folderRank = FolderRanks(Rows, Shown);
    std::vector<std::uint64_t> pictureKeys;
    if (pictureKey)
        pictureKeys = PictureKeys(Rows, Key, Shown, Groups);
    // Folder rows show their number of files where file rows show the creation time.
    const auto filesIn = [Folders](const TDuplicateFile* Row) {
        // Only reached when Folders is not null, which rowLess checks first; a row missing from
        // the map counts as 0 files.
        const auto found = Folders->find(Row);
        return found == Folders->end() ? std::size_t{0} : found->second.Files.size();
    };
    auto rowLess = [&](std::uint32_t A, std::uint32_t B) {
        // Key order: folder rank, then the picture key, then the file count of folder rows in the
        // creation column, and otherwise the plain field.
        const int c = Key == TResultsOrder::skFolderName ? Compare(folderRank[A], folderRank[B])
                      : pictureKey                       ? Compare(pictureKeys[A], pictureKeys[B])
                      : Key == TResultsOrder::skCreateDate && Folders
                          ? Compare(filesIn(Rows[A].DupFile), filesIn(Rows[B].DupFile))
                          : CompareBy(Key, *Rows[A].DupFile, *Rows[B].DupFile);
        // Descending only flips the test, so rows that compare equal keep their order either way
        // under stable_sort.
        return Descending ? c > 0 : c < 0;
    };
    // Rows are sorted inside their groups first, so each group's first shown row is its best by
    // the key.
    for (const TShownGroup& group : Groups)
        if (group.End - group.Begin > 1)
            std::stable_sort(Shown.begin() + group.Begin, Shown.begin() + group.End, rowLess);
    // Groups are then ordered by that first row. By file name, a group holding "a.jpg" and "z.jpg"
    // sorts as "a.jpg".
    std::stable_sort(Groups.begin(), Groups.end(), [&](const TShownGroup& A, const TShownGroup& B) {
        return rowLess(Shown[A.Begin], Shown[B.Begin]);
    });
}

} // namespace

// Md5 holds packed picture info here; when it does not unpack, or is not a picture, the result is
// 0.
std::uint64_t PicturePixels(const TDuplicateFile& File) {
    TPictureInfo info;
    if (!TPictureInfo::Unpack(File.Md5, info) || !info.IsPicture())
        return 0;
    // Widening before the multiply keeps the product of two large sides from wrapping.
    return std::uint64_t{info.Width} * info.Height;
}

int PictureSimilarityTo(const TDuplicateFile& Reference, const TDuplicateFile& File) {
    TPictureInfo reference, file;
    if (!TPictureInfo::Unpack(Reference.Md5, reference) || !reference.IsPicture() ||
        !TPictureInfo::Unpack(File.Md5, file) || !file.IsPicture())
        return -1;
    return PictureSimilarity(PictureDistance(reference.Hash, file.Hash));
}

TCheckCounts CountChecks(std::span<const TFileItemData> Rows) {
    TCheckCounts counts;
    for (const TFileItemData& item : Rows) {
        if (!item.Checked)
            continue;
        // A ticked row hidden by the filter is counted apart and adds no bytes.
        if (item.Hidden) {
            ++counts.HiddenChecked;
            continue;
        }
        ++counts.Checked;
        counts.CheckedBytes += item.DupFile->FileSize;
    }
    return counts;
}

void TShownRows::RecountBands(std::span<const TFileItemData> Rows) {
    Band.resize(View.size());
    // Band starts true and flips at row 0, so the first group is unbanded, the same as Arrange's g
    // % 2 == 1.
    bool band = true;
    for (std::size_t row = 0; row < View.size(); ++row) {
        if (row == 0 || Rows[View[row]].Group != Rows[View[row - 1]].Group)
            band = !band;
        Band[row] = band;
    }
}

void TShownRows::RecountTotals(std::span<const TFileItemData> Rows) {
    Groups = 0;
    Wasted = 0;
    std::int64_t sum = 0;
    std::int64_t largest = 0;
    for (std::size_t row = 0; row < View.size(); ++row) {
        const TFileItemData& item = Rows[View[row]];
        if (row == 0 || item.Group != Rows[View[row - 1]].Group) {
            // At each group boundary the previous group's sum less its largest is added. At row 0
            // both are 0, and the last group is added after the loop. Sizes 5, 5 then 7, 7, 7 give
            // 5 + 14 = 19.
            Wasted += sum - largest;
            sum = largest = 0;
            ++Groups;
        }
        sum += item.DupFile->FileSize;
        largest = std::max(largest, item.DupFile->FileSize);
    }
    Wasted += sum - largest;
}

bool TResultsOrder::SetSort(int Key, bool Descending) {
    // Rejects keys outside skNone..skWasted, and returns false when nothing changes, so true means
    // the order differs.
    if (Key < skNone || Key > skWasted || (Key == FKey && Descending == FDescending))
        return false;
    FKey = Key;
    FDescending = Descending;
    return true;
}

bool TResultsOrder::SetFilter(const std::string& Text) {
    if (Text == FFilter)
        return false;
    FFilter = Text;
    FMask.reset();
    // Only text with '*' or '?' becomes a mask; any other text is a case-blind substring test.
    if (Text.find_first_of("*?") != std::string::npos)
        FMask.emplace(Text);
    return true;
}

bool TResultsOrder::Hides(const TDuplicateFile& File) const {
    if (FFilter.empty())
        return false;
    const std::string path = File.FileName();
    if (FMask)
        return !FMask->Matches(path) && !FMask->Matches(File.Name);
    return !ContainsFolded(path, FFilter);
}

TShownRows TResultsOrder::Arrange(std::span<const TFileItemData> Rows) const {
    std::vector<std::uint32_t> shown;
    std::vector<TShownGroup> groups;
    CollectShown(Rows, shown, groups);
    // Sorting by wasted space moves whole groups and leaves the rows inside each group in load
    // order.
    if (FKey == skWasted) {
        const bool descending = FDescending;
        std::stable_sort(groups.begin(), groups.end(),
                         [descending](const TShownGroup& A, const TShownGroup& B) {
                             return descending ? A.Wasted > B.Wasted : A.Wasted < B.Wasted;
                         });
    } else if (FKey != skNone) {
        SortByColumn(Rows, FKey, FDescending, FFolders, FPictures, shown, groups);
    }
    TShownRows out;
    out.View.reserve(shown.size());
    out.Band.assign(shown.size(), false);
    for (std::size_t g = 0; g < groups.size(); ++g) {
        for (std::uint32_t k = groups[g].Begin; k < groups[g].End; ++k) {
            // Bands alternate by the group's place in the arranged view, not by its Group number.
            out.Band[out.View.size()] = g % 2 == 1;
            out.View.push_back(shown[k]);
        }
        out.Wasted += groups[g].Wasted;
    }
    // Groups counts only the groups that keep at least one shown row.
    out.Groups = static_cast<std::int64_t>(groups.size());
    return out;
}
