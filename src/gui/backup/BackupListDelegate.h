// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStyledItemDelegate>

/// Draws the backup manager's list as the main window draws its results: rows of the skin's
/// height, the skin's check box in the first column, the selection and hover colours of the
/// results list. A click on the box or Space on the row toggles it.
class TBackupListDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit TBackupListDelegate(QObject* Parent = nullptr);

    /// Where the check box of a first-column cell is drawn.
    static QRect CheckRect(const QRect& Cell);

    void paint(QPainter* Painter, const QStyleOptionViewItem& Option,
               const QModelIndex& Index) const override;
    QSize sizeHint(const QStyleOptionViewItem& Option, const QModelIndex& Index) const override;

protected:
    bool editorEvent(QEvent* Event, QAbstractItemModel* Model, const QStyleOptionViewItem& Option,
                     const QModelIndex& Index) override;
};
