// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/mainwindow/FileListModel.h"

#include "config/TextFormat.h"
#include "config/VisibleText.h"

#include <QColor>

QColor ColorFromRef(std::uint32_t Ref) {
    return QColor(static_cast<int>(Ref & 0xFF), static_cast<int>((Ref >> 8) & 0xFF),
                  static_cast<int>((Ref >> 16) & 0xFF));
}

TFileListModel::TFileListModel(QObject* parent)
    : QAbstractTableModel(parent), FHeaders{QStringLiteral("File Name"), QStringLiteral("Path"),
                                            QStringLiteral("File Size"),
                                            QStringLiteral("Modify time"),
                                            QStringLiteral("Create time")} {}

int TFileListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(FRows.size());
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
    case Qt::ToolTipRole:
        return QString::fromStdString(VisibleText(item.DupFile->FileName()));
    case Qt::CheckStateRole:
        if (index.column() != colFileName)
            return {};
        return item.Checked ? Qt::Checked : Qt::Unchecked;
    case Qt::BackgroundRole:
    case BandColorRole:
        return ColorFromRef(item.Color);
    case GroupRole:
        return item.Group;
    case GroupPositionRole:
        return GroupPosition(index.row());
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
        return QString::fromStdString(VisibleText(file.Folder));
    case colFileSize:
        return QString::fromStdString(FormatFileSize(file.FileSize));
    case colLastDate:
        return QString::fromStdString(DateTimeText(file.LastTime));
    case colCreateDate:
        return QString::fromStdString(DateTimeText(file.CreateTime));
    default:
        return {};
    }
}

bool TFileListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::CheckStateRole || index.column() != colFileName ||
        !checkIndex(index, CheckIndexOption::IndexIsValid))
        return false;
    SetChecked(index.row(), value.value<Qt::CheckState>() == Qt::Checked);
    return true;
}

Qt::ItemFlags TFileListModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    if (index.column() == colFileName)
        flags |= Qt::ItemIsUserCheckable;
    return flags;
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
    // One batch around the whole load: the view lays out and repaints once.
    const int first = rowCount();
    beginInsertRows({}, first, first + static_cast<int>(total) - 1);
    FRows.reserve(FRows.size() + total);
    for (const TDuplicateGroup& group : Result)
        AppendGroup(group);
    endInsertRows();
    return static_cast<int>(total);
}

void TFileListModel::AddGroupItems(const TDuplicateGroup& Group) {
    if (Group.empty()) {
        ++FGroupsAdded;
        return;
    }
    const int first = rowCount();
    beginInsertRows({}, first, first + static_cast<int>(Group.size()) - 1);
    AppendGroup(Group);
    endInsertRows();
}

void TFileListModel::AppendGroup(const TDuplicateGroup& Group) {
    const std::uint32_t color = FGroupsAdded % 2 == 1 ? FColor2 : FColor1;
    for (const TDuplicateFile* file : Group)
        FRows.push_back({file, color, FGroupsAdded, 0, 0});
    ++FGroupsAdded;
}

void TFileListModel::ClearFileList() {
    beginResetModel();
    FRows = {};
    FGroupsAdded = 0;
    endResetModel();
    ChangeCheckedCount(-FCheckedCount);
}

bool TFileListModel::removeRows(int row, int count, const QModelIndex& parent) {
    if (parent.isValid() || row < 0 || count <= 0 || row + count > rowCount())
        return false;
    int checked = 0;
    const auto begin = FRows.begin() + row;
    for (auto it = begin; it != begin + count; ++it)
        checked += it->Checked ? 1 : 0;
    beginRemoveRows({}, row, row + count - 1);
    FRows.erase(begin, begin + count);
    endRemoveRows();
    // The rows beside the gap may have become a group's first or last row.
    if (row > 0)
        emit dataChanged(index(row - 1, 0), index(row - 1, colCount - 1), {GroupPositionRole});
    if (row < rowCount())
        emit dataChanged(index(row, 0), index(row, colCount - 1), {GroupPositionRole});
    ChangeCheckedCount(-checked);
    return true;
}

bool TFileListModel::IsChecked(int Row) const {
    return Row >= 0 && Row < rowCount() && ItemData(Row).Checked;
}

void TFileListModel::SetChecked(int Row, bool Checked) {
    if (Row < 0 || Row >= rowCount() || ItemData(Row).Checked == Checked)
        return;
    FRows[static_cast<std::size_t>(Row)].Checked = Checked ? 1 : 0;
    const QModelIndex cell = index(Row, colFileName);
    emit dataChanged(cell, cell, {Qt::CheckStateRole});
    ChangeCheckedCount(Checked ? 1 : -1);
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

std::vector<TItemRow> TFileListModel::ItemRows() const {
    std::vector<TItemRow> rows;
    rows.reserve(FRows.size());
    for (const TFileItemData& item : FRows)
        rows.push_back({item.DupFile, item.Group, item.Checked != 0, item.Deleted != 0});
    return rows;
}

void TFileListModel::ApplyChecks(std::span<const TItemRow> Rows) {
    if (Rows.size() != FRows.size() || FRows.empty())
        return;
    int checked = 0;
    for (std::size_t i = 0; i < FRows.size(); ++i) {
        FRows[i].Checked = Rows[i].Checked ? 1 : 0;
        checked += Rows[i].Checked ? 1 : 0;
    }
    emit dataChanged(index(0, colFileName), index(rowCount() - 1, colFileName),
                     {Qt::CheckStateRole});
    ChangeCheckedCount(checked - FCheckedCount);
}

void TFileListModel::SetDeleted(int Row, bool Deleted) {
    if (Row >= 0 && Row < rowCount())
        FRows[static_cast<std::size_t>(Row)].Deleted = Deleted ? 1 : 0;
}

int TFileListModel::RemoveDeletedItems() {
    int removed = 0;
    // Runs of deleted rows go in one call each, from the end, so earlier indexes stay valid.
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
    return removed;
}
