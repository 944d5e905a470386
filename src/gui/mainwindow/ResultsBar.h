// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QTimer>
#include <QWidget>

struct TResultTotals;
class TSkinButton;
class TSkinComboBox;
class TSkinEdit;
class TSkinLabel;

/// The line above the results list: the filter box, the order of the groups, the preview
/// switch, saving and opening a result, and the totals of what is shown and ticked.
class TResultsBar final : public QWidget {
    Q_OBJECT
public:
    explicit TResultsBar(QWidget* Parent = nullptr);

    /// Captions and the order entries in the current language.
    void Localize();
    void SetTotals(const TResultTotals& Totals);
    /// Shows the order a header click chose (an order without an entry leaves the box blank).
    void ShowOrder(int Column, Qt::SortOrder Order);
    /// Offers the orders by likeness and by picture size (a list of similar pictures).
    void SetPictureOrders(bool On);
    void SetPreviewOn(bool On);
    QString FilterText() const;
    void ClearFilter();

    TSkinEdit* FilterEdit() const { return edFilter; }
    TSkinComboBox* OrderBox() const { return cbbOrder; }
    TSkinLabel* TotalsLabel() const { return lblTotals; }
    TSkinButton* PreviewButton() const { return btnPreview; }

signals:
    /// The filter text, once typing has paused.
    void FilterChanged(const QString& Text);
    void OrderChosen(int Column, Qt::SortOrder Order);
    void PreviewToggled(bool On);
    void SaveClicked();
    void OpenClicked();

private:
    TSkinEdit* edFilter;
    bool FPictureOrders = false;
    TSkinComboBox* cbbOrder;
    TSkinButton* btnPreview;
    TSkinButton* btnSaveResult;
    TSkinButton* btnOpenResult;
    TSkinLabel* lblTotals;
    QTimer FFilterDelay;
};

/// The totals as the line shows them: groups, files, the space the extra copies take, and
/// what the ticked files would free.
QString TotalsText(const TResultTotals& Totals);
