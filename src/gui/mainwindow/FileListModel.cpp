// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/mainwindow/FileListModel.h"

#include "app/deletion/ProtectedFolders.h"
#include "config/TextFormat.h"
#include "config/VisibleText.h"
#include "engine/PictureHash.h"

#include <QColor>
#include <algorithm>
#include <numeric>

// The sort keys name the columns.
static_assert(int{TResultsOrder::skFileName} == int{TFileListModel::colFileName} &&
              int{TResultsOrder::skCreateDate} == int{TFileListModel::colCreateDate} &&
              int{TResultsOrder::skDimensions} == int{TFileListModel::colDimensions} &&
              int{TResultsOrder::skSimilarity} == int{TFileListModel::colSimilarity} &&
              int{TResultsOrder::skWasted} == int{TFileListModel::colCount});

QColor ColorFromRef(std::uint32_t Ref) {
    return QColor(static_cast<int>(Ref & 0xFF), static_cast<int>((Ref >> 8) & 0xFF),
                  static_cast<int>((Ref >> 16) & 0xFF));
}

QString PictureDimensionsText(const TDuplicateFile& File) {
    TPictureInfo info;
    if (!TPictureInfo::Unpack(File.Md5, info) || !info.IsPicture())
        return {};
    return QStringLiteral("%1 \u00D7 %2").arg(info.Width).arg(info.Height);
}

TFileListModel::TFileListModel(QObject* parent)
    : QAbstractTableModel(parent), FHeaders{
                                       QStringLiteral("File Name"),   QStringLiteral("Path"),
                                       QStringLiteral("File Size"),   QStringLiteral("Modify time"),
                                       QStringLiteral("Create time"), QStringLiteral("Dimensions"),
                                       QStringLiteral("Similarity")} {}

int TFileListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(FShown.View.size());
}

int TFileListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : colCount;
}

QVariant TFileListModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const TFileItemData& item = ItemData(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return DisplayText(item, index.column());
    case Qt::ToolTipRole: {
        QString tip = QString::fromStdString(VisibleText(item.DupFile->FileName()));
        if (item.Failed) {
            const auto failure = FFailures.find(item.DupFile);
            if (failure != FFailures.end())
                tip += u'\n' + failure->second;
        }
        return tip;
    }
    case Qt::CheckStateRole:
        if (index.column() != colFileName)
            return {};
        return item.Checked ? Qt::Checked : Qt::Unchecked;
    case Qt::BackgroundRole:
    case BandColorRole:
        if (CustomView())
            return ColorFromRef(FShown.Band[static_cast<std::size_t>(index.row())] ? FColor2
                                                                                   : FColor1);
        return ColorFromRef(item.Color);
    case GroupRole:
        return item.Group;
    case GroupPositionRole:
        return GroupPosition(index.row());
    case ProtectedRole:
        return item.Protected != 0;
    case ChangedRole:
        return item.Changed != 0;
    case FailedRole: {
        if (!item.Failed)
            return QString();
        const auto failure = FFailures.find(item.DupFile);
        return failure == FFailures.end() ? QString() : failure->second;
    }
    default:
        return {};
    }
}

QString TFileListModel::DisplayText(const TFileItemData& Item, int Column) const {
    const TDuplicateFile& file = *Item.DupFile;
    switch (Column) {
    // Names shown as what they are, never as what a hidden override makes them look like;
    // the rows keep the real bytes for every action.
    case colFileName:
        return QString::fromStdString(VisibleText(std::string_view(file.Name)));
    case colFolderName:
        return QString::fromStdString(VisibleText(file.FolderPath()));
    case colFileSize:
        return SizeText(file.FileSize);
    case colLastDate:
        return QString::fromStdString(DateTimeText(file.LastTime, FLocaleName));
    case colCreateDate:
        if (FFolders) {
            const auto content = FFolders->find(&file);
            return content == FFolders->end() ? QString()
                                              : QString::number(content->second.Files.size());
        }
        return QString::fromStdString(DateTimeText(file.CreateTime, FLocaleName));
    case colDimensions:
        return FPictures ? PictureDimensionsText(file) : QString();
    case colSimilarity: {
        const TDuplicateFile* reference =
            FPictures && Item.Group < FReferences.size() ? FReferences[Item.Group] : nullptr;
        const int percent = reference ? PictureSimilarityTo(*reference, file) : -1;
        return percent < 0 ? QString() : QStringLiteral("%1 %").arg(percent);
    }
    default:
        return {};
    }
}

QString TFileListModel::SizeText(std::int64_t Size) const {
    // The number keeps its form; the unit word is the language's own where it has one.
    return QString::fromStdString(FLocalized ? LocalizedFileSize(Size, FSeparators)
                                             : FormatFileSize(Size));
}

void TFileListModel::SetDisplayLocale(const std::string& LocaleName) {
    FLocalized = true;
    FLocaleName = LocaleName;
    FSeparators = platform::NumberSeparators(LocaleName);
    if (rowCount() > 0)
        emit dataChanged(index(0, colFileSize), index(rowCount() - 1, colCreateDate),
                         {Qt::DisplayRole});
}

bool TFileListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::CheckStateRole || index.column() != colFileName ||
        !checkIndex(index, CheckIndexOption::IndexIsValid))
        return false;
    const bool checked = value.value<Qt::CheckState>() == Qt::Checked;
    if (checked && !Tickable(ItemData(index.row())))
        return false;
    SetChecked(index.row(), checked);
    return true;
}

Qt::ItemFlags TFileListModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    if (index.column() == colFileName && Tickable(ItemData(index.row())))
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

bool TFileListModel::Tickable(const TFileItemData& Item) const {
    return FTicking && !Item.Protected && !Item.Changed && !Item.Hidden;
}

QVariant TFileListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= FHeaders.size())
        return {};
    return FHeaders.at(section);
}

void TFileListModel::SetHeaderTexts(const QStringList& Texts) {
    if (Texts.size() != colCount || Texts == FHeaders)
        return;
    FHeaders = Texts;
    emit headerDataChanged(Qt::Horizontal, 0, colCount - 1);
}

void TFileListModel::SetFolderContents(const TFolderContents* Contents) {
    FFolders = Contents;
    FOrder.SetFolderContents(Contents);
}

void TFileListModel::SetPictures(bool On) {
    if (On == FPictures)
        return;
    FPictures = On;
    FOrder.SetPictures(On);
    RecountReferences();
    if (rowCount() > 0)
        emit dataChanged(index(0, colDimensions), index(rowCount() - 1, colSimilarity),
                         {Qt::DisplayRole});
    emit PicturesChanged(On);
}

const TDuplicateFile* TFileListModel::ReferenceOf(int Row) const {
    if (!FPictures || Row < 0 || Row >= rowCount())
        return nullptr;
    const std::uint32_t group = ItemData(Row).Group;
    return group < FReferences.size() ? FReferences[group] : nullptr;
}

const TDuplicateFile* TFileListModel::SecondOfGroup(int Row) const {
    if (!FPictures || Row < 0 || Row >= rowCount())
        return nullptr;
    // Rows of a group lie together in load order.
    std::size_t first = IndexOfRow(Row);
    const std::uint32_t group = FRows[first].Group;
    while (first > 0 && FRows[first - 1].Group == group)
        --first;
    return first + 1 < FRows.size() && FRows[first + 1].Group == group ? FRows[first + 1].DupFile
                                                                       : nullptr;
}

void TFileListModel::RecountReferences() {
    FReferences.clear();
    if (!FPictures)
        return;
    FReferences.assign(FGroupsAdded, nullptr);
    // Rows of a group lie together in load order: the first one met is the group's first.
    for (const TFileItemData& item : FRows)
        if (item.Group < FReferences.size() && !FReferences[item.Group])
            FReferences[item.Group] = item.DupFile;
}

void TFileListModel::SetGroupColors(std::uint32_t Color1, std::uint32_t Color2) {
    FColor1 = Color1;
    FColor2 = Color2;
}

int TFileListModel::LoadResults(const TDuplicateResult& Result) {
    std::size_t total = 0;
    for (const TDuplicateGroup& group : Result)
        total += group.size();
    if (total == 0) {
        FGroupsAdded += static_cast<std::uint32_t>(Result.size());
        return 0;
    }
    const std::size_t oldSize = FRows.size();
    FRows.reserve(FRows.size() + total);
    if (CustomView()) {
        beginResetModel();
        for (const TDuplicateGroup& group : Result)
            AppendGroup(group);
        FShown = FOrder.Arrange(FRows);
        endResetModel();
    } else {
        // One batch around the whole load: the view lays out and repaints once.
        const int first = rowCount();
        beginInsertRows({}, first, first + static_cast<int>(total) - 1);
        for (const TDuplicateGroup& group : Result)
            AppendGroup(group);
        FShown.View.resize(FRows.size());
        std::iota(FShown.View.begin() + static_cast<std::ptrdiff_t>(oldSize), FShown.View.end(),
                  static_cast<std::uint32_t>(oldSize));
        FShown.Band.resize(FShown.View.size());
        FShown.RecountTotals(FRows);
        endInsertRows();
    }
    emit TotalsChanged();
    return static_cast<int>(total);
}

void TFileListModel::AddGroupItems(const TDuplicateGroup& Group) {
    if (Group.empty()) {
        ++FGroupsAdded;
        return;
    }
    TDuplicateResult one{Group};
    LoadResults(one);
}

void TFileListModel::AppendGroup(const TDuplicateGroup& Group) {
    const std::uint32_t color = FGroupsAdded % 2 == 1 ? FColor2 : FColor1;
    for (const TDuplicateFile* file : Group) {
        TFileItemData item{file, color, FGroupsAdded};
        if (!FProtectedFolders.empty() && InProtectedFolder(file->FileName(), FProtectedFolders))
            item.Protected = 1;
        item.Hidden = FilterHides(item) ? 1 : 0;
        FRows.push_back(item);
    }
    if (FPictures) {
        FReferences.resize(FGroupsAdded + 1, nullptr);
        FReferences[FGroupsAdded] = Group.empty() ? nullptr : Group.front();
    }
    ++FGroupsAdded;
}

void TFileListModel::ClearFileList() {
    beginResetModel();
    FRows = {};
    FShown = {};
    SetFolderContents(nullptr);
    FReferences = {};
    FFailures = {};
    FGroupsAdded = 0;
    FCheckedBytes = 0;
    FHiddenChecked = 0;
    endResetModel();
    // A new search's rows are files until it says they are pictures.
    SetPictures(false);
    ChangeCheckedCount(-FCheckedCount);
    emit TotalsChanged();
}

bool TFileListModel::removeRows(int row, int count, const QModelIndex& parent) {
    if (parent.isValid() || row < 0 || count <= 0 || row + count > rowCount())
        return false;
    std::vector<char> gone(FRows.size(), 0);
    int checked = 0;
    for (int r = row; r < row + count; ++r) {
        const std::size_t index = IndexOfRow(r);
        gone[index] = 1;
        if (FRows[index].Checked) {
            ++checked;
            FCheckedBytes -= FRows[index].DupFile->FileSize;
        }
        FFailures.erase(FRows[index].DupFile);
    }
    beginRemoveRows({}, row, row + count - 1);
    // Every index behind a removed row moves up by the number removed before it.
    std::vector<std::uint32_t> newIndex(FRows.size());
    std::uint32_t kept = 0;
    for (std::size_t i = 0; i < FRows.size(); ++i) {
        newIndex[i] = kept;
        if (!gone[i])
            FRows[kept++] = FRows[i];
    }
    FRows.resize(kept);
    FShown.View.erase(FShown.View.begin() + row, FShown.View.begin() + row + count);
    for (std::uint32_t& index : FShown.View)
        index = newIndex[index];
    FShown.RecountBands(FRows);
    FShown.RecountTotals(FRows);
    // A group whose reference went is measured against its first picture left.
    RecountReferences();
    endRemoveRows();
    // The rows beside the gap may have become a group's first or last row.
    if (row > 0)
        emit dataChanged(index(row - 1, 0), index(row - 1, colCount - 1), {GroupPositionRole});
    if (row < rowCount())
        emit dataChanged(index(row, 0), index(row, colCount - 1), {GroupPositionRole});
    if (CustomView() && rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, colCount - 1), {BandColorRole});
    ChangeCheckedCount(-checked);
    emit TotalsChanged();
    return true;
}

bool TFileListModel::IsChecked(int Row) const {
    return Row >= 0 && Row < rowCount() && ItemData(Row).Checked;
}

void TFileListModel::SetChecked(int Row, bool Checked) {
    if (Row < 0 || Row >= rowCount() || ItemData(Row).Checked == Checked)
        return;
    TFileItemData& item = FRows[IndexOfRow(Row)];
    if (Checked && !Tickable(item))
        return;
    item.Checked = Checked ? 1 : 0;
    FCheckedBytes += Checked ? item.DupFile->FileSize : -item.DupFile->FileSize;
    const QModelIndex cell = index(Row, colFileName);
    emit dataChanged(cell, cell, {Qt::CheckStateRole});
    ChangeCheckedCount(Checked ? 1 : -1);
    emit TotalsChanged();
}

void TFileListModel::SetCheckedRange(int From, int To, bool Checked) {
    if (rowCount() == 0)
        return;
    const int first = std::clamp(std::min(From, To), 0, rowCount() - 1);
    const int last = std::clamp(std::max(From, To), 0, rowCount() - 1);
    int delta = 0;
    for (int row = first; row <= last; ++row) {
        TFileItemData& item = FRows[IndexOfRow(row)];
        if (item.Checked == Checked || (Checked && !Tickable(item)))
            continue;
        item.Checked = Checked ? 1 : 0;
        FCheckedBytes += Checked ? item.DupFile->FileSize : -item.DupFile->FileSize;
        delta += Checked ? 1 : -1;
    }
    emit dataChanged(index(first, colFileName), index(last, colFileName), {Qt::CheckStateRole});
    ChangeCheckedCount(delta);
    emit TotalsChanged();
}

void TFileListModel::ChangeCheckedCount(int Delta) {
    if (Delta == 0)
        return;
    FCheckedCount += Delta;
    emit CheckedCountChanged(FCheckedCount);
}

bool TFileListModel::SameGroup(int Row, int Other) const {
    return Other >= 0 && Other < rowCount() && ItemData(Other).Group == ItemData(Row).Group;
}

TFileListModel::TGroupPosition TFileListModel::GroupPosition(int Row) const {
    const bool previous = SameGroup(Row, Row - 1);
    const bool next = SameGroup(Row, Row + 1);
    if (previous && next)
        return GroupInside;
    if (next)
        return GroupFirst;
    return previous ? GroupLast : GroupSingle;
}

int TFileListModel::RowOfIndex(std::size_t Index) const {
    const std::vector<std::uint32_t>& view = FShown.View;
    const auto found = std::find(view.begin(), view.end(), static_cast<std::uint32_t>(Index));
    return found == view.end() ? -1 : static_cast<int>(found - view.begin());
}

std::vector<TItemRow> TFileListModel::ItemRows() const {
    std::vector<TItemRow> rows;
    rows.reserve(FRows.size());
    for (const TFileItemData& item : FRows) {
        TItemRow row{item.DupFile, item.Group, item.Checked != 0, item.Deleted != 0};
        row.Hidden = item.Hidden != 0;
        // A changed file is kept out of every rule and run the way a protected one is.
        row.Protected = item.Protected != 0 || item.Changed != 0;
        rows.push_back(row);
    }
    return rows;
}

void TFileListModel::ApplyChecks(std::span<const TItemRow> Rows, bool TakeHidden) {
    if (Rows.size() != FRows.size() || FRows.empty())
        return;
    for (std::size_t i = 0; i < FRows.size(); ++i) {
        TFileItemData& item = FRows[i];
        // No rule reaches a hidden row: it keeps the tick it had when the filter hid it.
        if (item.Hidden && !TakeHidden)
            continue;
        item.Checked = Rows[i].Checked && !item.Protected && !item.Changed ? 1 : 0;
    }
    if (rowCount() > 0)
        emit dataChanged(index(0, colFileName), index(rowCount() - 1, colFileName),
                         {Qt::CheckStateRole});
    RecountChecks();
    emit TotalsChanged();
}

std::vector<TItemRow> TFileListModel::ShownItemRows() const {
    std::vector<TItemRow> rows;
    rows.reserve(FShown.View.size());
    for (std::uint32_t index : FShown.View) {
        const TFileItemData& item = FRows[index];
        TItemRow row{item.DupFile, item.Group, item.Checked != 0, item.Deleted != 0};
        row.Protected = item.Protected != 0 || item.Changed != 0;
        rows.push_back(row);
    }
    return rows;
}

void TFileListModel::ApplyShownChecks(std::span<const TItemRow> Rows) {
    if (Rows.size() != FShown.View.size())
        return;
    std::vector<TItemRow> all = ItemRows();
    for (std::size_t row = 0; row < FShown.View.size(); ++row)
        all[FShown.View[row]].Checked = Rows[row].Checked;
    ApplyChecks(all);
}

void TFileListModel::SetDeleted(std::size_t Index, bool Deleted) {
    if (Index < FRows.size())
        FRows[Index].Deleted = Deleted ? 1 : 0;
}

void TFileListModel::SetFailure(std::size_t Index, const QString& Reason) {
    if (Index >= FRows.size())
        return;
    TFileItemData& item = FRows[Index];
    item.Failed = Reason.isEmpty() ? 0 : 1;
    if (Reason.isEmpty())
        FFailures.erase(item.DupFile);
    else
        FFailures[item.DupFile] = Reason;
    const int row = RowOfIndex(Index);
    if (row >= 0)
        emit dataChanged(index(row, 0), index(row, colCount - 1), {FailedRole, Qt::ToolTipRole});
}

void TFileListModel::SetChanged(std::size_t Index, bool Changed) {
    if (Index >= FRows.size())
        return;
    TFileItemData& item = FRows[Index];
    item.Changed = Changed ? 1 : 0;
    if (Changed && item.Checked) {
        item.Checked = 0;
        RecountChecks();
        emit TotalsChanged();
    }
    const int row = RowOfIndex(Index);
    if (row >= 0)
        emit dataChanged(index(row, 0), index(row, colCount - 1));
}

int TFileListModel::RemoveDeletedItems() {
    int removed = 0;
    // Runs of deleted rows go in one call each, from the end, so earlier rows stay valid.
    for (int last = rowCount() - 1; last >= 0;) {
        if (!ItemData(last).Deleted) {
            --last;
            continue;
        }
        int first = last;
        while (first > 0 && ItemData(first - 1).Deleted)
            --first;
        removeRows(first, last - first + 1);
        removed += last - first + 1;
        last = first - 1;
    }
    // Hidden rows are never handed to a run, so none of them can have gone.
    return removed + RemoveLoneRows();
}

int TFileListModel::RemoveLoneRows() {
    // A file with no copy left beside it is no duplicate any more: its group leaves the list
    // and the totals. Rows of a group lie together in load order; group numbers never change.
    std::vector<char> lone(FGroupsAdded, 0);
    bool hiddenLone = false;
    for (std::size_t first = 0; first < FRows.size();) {
        std::size_t end = first + 1;
        while (end < FRows.size() && FRows[end].Group == FRows[first].Group)
            ++end;
        if (end - first == 1 && FRows[first].Group < lone.size()) {
            lone[FRows[first].Group] = 1;
            hiddenLone = hiddenLone || FRows[first].Hidden;
        }
        first = end;
    }
    const auto isLone = [&](const TFileItemData& Item) {
        return Item.Group < lone.size() && lone[Item.Group];
    };
    int removed = 0;
    // Runs of shown rows go in one call each, from the end, as the deleted ones do.
    for (int last = rowCount() - 1; last >= 0;) {
        if (!isLone(ItemData(last))) {
            --last;
            continue;
        }
        int first = last;
        while (first > 0 && isLone(ItemData(first - 1)))
            --first;
        removeRows(first, last - first + 1);
        removed += last - first + 1;
        last = first - 1;
    }
    if (!hiddenLone)
        return removed;
    // Rows out of view leave without a signal: the shown rows keep their numbers.
    std::vector<std::uint32_t> newIndex(FRows.size());
    std::uint32_t kept = 0;
    for (std::size_t i = 0; i < FRows.size(); ++i) {
        newIndex[i] = kept;
        if (isLone(FRows[i])) {
            FFailures.erase(FRows[i].DupFile);
            ++removed;
        } else {
            FRows[kept++] = FRows[i];
        }
    }
    FRows.resize(kept);
    for (std::uint32_t& index : FShown.View)
        index = newIndex[index];
    RecountChecks();
    emit TotalsChanged();
    return removed;
}

void TFileListModel::SetFilter(const QString& Text) {
    const QString text = Text.trimmed();
    if (text == FFilterText)
        return;
    FFilterText = text;
    FOrder.SetFilter(text.toStdString());
    beginResetModel();
    // Hidden rows keep their ticks: clearing the filter shows them ticked again. While
    // hidden they are left out of the count that the runs and the Delete button follow.
    for (TFileItemData& item : FRows)
        item.Hidden = FilterHides(item) ? 1 : 0;
    FShown = FOrder.Arrange(FRows);
    endResetModel();
    RecountChecks();
    emit TotalsChanged();
}

void TFileListModel::RecountChecks() {
    const TCheckCounts counts = CountChecks(FRows);
    FHiddenChecked = counts.HiddenChecked;
    FCheckedBytes = counts.CheckedBytes;
    ChangeCheckedCount(counts.Checked - FCheckedCount);
}

void TFileListModel::SetProtectedFolders(const std::vector<std::string>& Folders) {
    FProtectedFolders = Folders;
    for (TFileItemData& item : FRows) {
        item.Protected =
            !Folders.empty() && InProtectedFolder(item.DupFile->FileName(), Folders) ? 1 : 0;
        if (item.Protected)
            item.Checked = 0;
    }
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, colCount - 1));
    RecountChecks();
    emit TotalsChanged();
}

void TFileListModel::sort(int column, Qt::SortOrder order) {
    if (!FOrder.SetSort(column, order == Qt::DescendingOrder))
        return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    std::vector<std::size_t> indexes;
    indexes.reserve(static_cast<std::size_t>(before.size()));
    for (const QModelIndex& cell : before)
        indexes.push_back(IndexOfRow(cell.row()));
    FShown = FOrder.Arrange(FRows);
    if (!before.isEmpty()) {
        // Where each row went: one pass over the new order.
        std::vector<std::int32_t> rowOf(FRows.size(), -1);
        for (std::size_t row = 0; row < FShown.View.size(); ++row)
            rowOf[FShown.View[row]] = static_cast<std::int32_t>(row);
        QModelIndexList after;
        after.reserve(before.size());
        for (qsizetype i = 0; i < before.size(); ++i)
            after.push_back(index(rowOf[indexes[static_cast<std::size_t>(i)]], before[i].column()));
        changePersistentIndexList(before, after);
    }
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

TResultTotals TFileListModel::Totals() const {
    return {FShown.Groups, static_cast<std::int64_t>(FShown.View.size()),
            FShown.Wasted, FCheckedCount,
            FCheckedBytes, FHiddenChecked};
}
