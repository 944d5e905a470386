// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractItemDelegate>

class TSettingsList;

/// Draws the entries of a TSettingsList: tick box, icon and text; the remove button of custom
/// entries in its three states; and the add entry with its own picture and tint.
class TSettingsListDelegate final : public QAbstractItemDelegate {
    Q_OBJECT
public:
    explicit TSettingsListDelegate(TSettingsList* List);

    void paint(QPainter* Painter, const QStyleOptionViewItem& Option,
               const QModelIndex& Index) const override;
    QSize sizeHint(const QStyleOptionViewItem& Option, const QModelIndex& Index) const override;

    static constexpr int RowHeight = 32;

private:
    void PaintBackground(QPainter& Painter, const QStyleOptionViewItem& Option,
                         const QModelIndex& Index) const;
    void PaintEntry(QPainter& Painter, const QStyleOptionViewItem& Option,
                    const QModelIndex& Index) const;
    void PaintAddEntry(QPainter& Painter, const QStyleOptionViewItem& Option,
                       const QModelIndex& Index) const;
    void PaintTickBox(QPainter& Painter, const QRect& Box, bool Ticked) const;
    void PaintRemoveButton(QPainter& Painter, const QStyleOptionViewItem& Option,
                           const QModelIndex& Index) const;
    void PaintText(QPainter& Painter, const QStyleOptionViewItem& Option, const QRect& Area,
                   const QString& Text) const;

    TSettingsList* FList;
};
