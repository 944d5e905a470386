// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStyledItemDelegate>

/// Paints the rows of the results list: the group's band colour (the selection colour on the
/// selected row, a light tint under the mouse), the skinned check box (greyed with a padlock
/// on a row that cannot be ticked), the texts (a warning mark on a row whose deletion failed,
/// greyed italics on a file that changed since the result was saved), and in the margin left
/// of the check box the bracket that joins the rows of one group. Also toggles the check box
/// on a click or the space key.
class TResultsDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit TResultsDelegate(QObject* Parent = nullptr);

    void paint(QPainter* Painter, const QStyleOptionViewItem& Option,
               const QModelIndex& Index) const override;
    QSize sizeHint(const QStyleOptionViewItem& Option, const QModelIndex& Index) const override;
    bool editorEvent(QEvent* Event, QAbstractItemModel* Model, const QStyleOptionViewItem& Option,
                     const QModelIndex& Index) override;

    /// The check box of a row whose first cell is Cell.
    static QRect CheckRect(const QRect& Cell);
    /// Where a file name starts in its cell: right of the check box.
    static int NameIndent();
    /// The bracket's lines for a row (see TFileListModel::TGroupPosition) in Cell, which is
    /// the row's first cell; each line is drawn one pixel wide, both ends included.
    static QList<QLine> BracketLines(const QRect& Cell, int GroupPosition);

private:
    void PaintBackground(QPainter& Painter, const QStyleOptionViewItem& Option,
                         const QModelIndex& Index) const;
    void PaintCheckBox(QPainter& Painter, const QRect& Box, bool Checked, bool Hot) const;
    void PaintLockedBox(QPainter& Painter, const QRect& Box) const;
    void PaintText(QPainter& Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index,
                   const QRect& TextRect) const;
    static bool ToggleCheck(QAbstractItemModel* Model, const QModelIndex& Index);
};
