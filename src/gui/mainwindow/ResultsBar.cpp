// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/mainwindow/ResultsBar.h"

#include "config/LangFormat.h"
#include "config/LangLiteral.h"
#include "config/LangText.h"
#include "config/TextFormat.h"
#include "gui/mainwindow/FileListModel.h"
#include "gui/toolkit/ImgData.h"
#include "gui/toolkit/SkinButton.h"
#include "gui/toolkit/SkinComboBox.h"
#include "gui/toolkit/SkinEdit.h"
#include "gui/toolkit/SkinLabel.h"

#include <QBoxLayout>
#include <algorithm>

namespace {

// One entry of the order box: the column handed to OrderChosen and its direction. An entry's index
// in kOrders is its index in cbbOrder, so the addItem calls in Localize must keep this order.
struct TOrderEntry {
    int Column;
    Qt::SortOrder Order;
};

// The orders offered by the box, in its order; the headers reach every other one.
constexpr TOrderEntry kOrders[] = {
    {TFileListModel::SortNone, Qt::AscendingOrder},
    {TFileListModel::SortByWasted, Qt::DescendingOrder},
    {TFileListModel::colFileSize, Qt::DescendingOrder},
    {TFileListModel::colFileName, Qt::AscendingOrder},
    {TFileListModel::colFolderName, Qt::AscendingOrder},
    {TFileListModel::colLastDate, Qt::DescendingOrder},
    // The similar-pictures mode's own, offered only while its list is shown.
    {TFileListModel::colSimilarity, Qt::DescendingOrder},
    {TFileListModel::colDimensions, Qt::DescendingOrder},
};

// Formats a byte count through LocalizedFileSize; it is used both for the space the extra copies
// take and for what the ticked files would free.
QString Size(std::int64_t Bytes) {
    return QString::fromStdString(LocalizedFileSize(Bytes));
}

} // namespace

// Checked counts only the visible ticks, since the hidden branch shows Checked + HiddenChecked as
// the total. For example, 2 visible and 1 hidden give "3 ticked, 1 of them hidden". The hidden
// branch wins whenever HiddenChecked > 0, even if Checked is 0.
QString TotalsText(const TResultTotals& Totals) {
    // Counts first, then sizes: a translation may put them in any order of its own kind.
    const QString counted = QStringLiteral("Message");
    // The %s slots take the plural group count, the plural file count and the wasted size, in that
    // order.
    QString text = FillLangText(
        LangText("Results", "TotalsCounted", "%s, %s, %s in extra copies"),
        {PluralLangText(counted, QStringLiteral("GroupCount"), Totals.Groups),
         PluralLangText(counted, QStringLiteral("FileCount"), Totals.Files), Size(Totals.Wasted)});
    // In both ticked branches the %d slots are filled by FormatLangText first, and the remaining
    // %s then gets the size from FillLangText.
    if (Totals.HiddenChecked > 0)
        // Every tick is counted, and the hidden ones are named as out of the next run.
        text += QStringLiteral(" \u00B7 ") +
                FillLangText(
                    FormatLangText(LangText("Results", "TotalsTickedHidden",
                                            "%d ticked, %d of them hidden: not acted on, "
                                            "%s to free"),
                                   {Totals.Checked + Totals.HiddenChecked, Totals.HiddenChecked}),
                    {Size(Totals.CheckedBytes)});
    else if (Totals.Checked > 0)
        text += QStringLiteral(" \u00B7 ") +
                FillLangText(
                    FormatLangText(LangText("Results", "TotalsTicked", "%d ticked, %s to free"),
                                   {Totals.Checked}),
                    {Size(Totals.CheckedBytes)});
    return text;
}

// Builds the widgets, lays them out and wires the signals. The order box stays empty until the
// closing Localize call fills it.
TResultsBar::TResultsBar(QWidget* Parent) : QWidget(Parent) {
    setObjectName(QStringLiteral("pnlResults"));
    const TSkinMetrics& metrics = TImgData::Instance().Metrics();
    edFilter = new TSkinEdit;
    edFilter->setObjectName(QStringLiteral("edFilter"));
    edFilter->setClearButtonEnabled(true);
    edFilter->setMinimumWidth(220);
    cbbOrder = new TSkinComboBox;
    cbbOrder->setObjectName(QStringLiteral("cbbOrder"));
    cbbOrder->setMinimumWidth(200);
    btnPreview = new TSkinButton({}, TButtonKind::bkSecondary);
    btnPreview->setObjectName(QStringLiteral("btnPreview"));
    btnPreview->setCheckable(true);
    btnSaveResult = new TSkinButton({}, TButtonKind::bkSecondary);
    btnSaveResult->setObjectName(QStringLiteral("btnSaveResult"));
    btnOpenResult = new TSkinButton({}, TButtonKind::bkSecondary);
    btnOpenResult->setObjectName(QStringLiteral("btnOpenResult"));
    lblTotals = new TSkinLabel({}, TLabelRole::lrSecondary);
    lblTotals->setObjectName(QStringLiteral("lblTotals"));
    // A line of its own under the tools, wrapped rather than cut: the counts and sizes are
    // what the user decides by, in every language and at every scale.
    lblTotals->setWordWrap(true);
    // An ignored horizontal hint stops the totals text from forcing the bar wider; it wraps within
    // whatever width the layout gives.
    lblTotals->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(2 * metrics.Grid, metrics.Grid, 2 * metrics.Grid, metrics.Grid);
    column->setSpacing(metrics.Grid / 2);
    auto* row = new QHBoxLayout;
    row->setSpacing(metrics.Grid);
    // Stretch factor 1 gives the filter box all spare width, so the buttons keep their natural
    // sizes.
    row->addWidget(edFilter, 1);
    row->addWidget(cbbOrder);
    row->addStretch(0);
    row->addWidget(btnPreview);
    row->addWidget(btnOpenResult);
    row->addWidget(btnSaveResult);
    column->addLayout(row);
    column->addWidget(lblTotals);

    // A million paths are searched per change: wait until typing pauses.
    FFilterDelay.setSingleShot(true);
    FFilterDelay.setInterval(250);
    // Each keystroke restarts the 250 ms single-shot timer, so FilterChanged fires once, 250 ms
    // after the last key.
    connect(edFilter, &QLineEdit::textChanged, this, [this] { FFilterDelay.start(); });
    connect(edFilter, &QLineEdit::returnPressed, this, [this] {
        // Stopping the timer first keeps a pending timeout from emitting the same text a second
        // time after Enter.
        FFilterDelay.stop();
        emit FilterChanged(edFilter->text());
    });
    connect(&FFilterDelay, &QTimer::timeout, this,
            [this] { emit FilterChanged(edFilter->text()); });
    // The bound on count() drops the two picture indices (6 and 7) while they are not offered. The
    // bound on kOrders guards against items beyond the table.
    connect(cbbOrder, &QComboBox::activated, this, [this](int Index) {
        if (Index >= 0 && Index < static_cast<int>(std::size(kOrders)) && Index < cbbOrder->count())
            emit OrderChosen(kOrders[Index].Column, kOrders[Index].Order);
    });
    connect(btnPreview, &QPushButton::toggled, this, &TResultsBar::PreviewToggled);
    connect(btnSaveResult, &QPushButton::clicked, this, &TResultsBar::SaveClicked);
    connect(btnOpenResult, &QPushButton::clicked, this, &TResultsBar::OpenClicked);
    Localize();
}

void TResultsBar::Localize() {
    edFilter->setPlaceholderText(
        LangText("Results", "FilterHint", "Filter: text in the path, or a mask such as *.jpg"));
    edFilter->setToolTip(edFilter->placeholderText());
    edFilter->setAccessibleName(LangText("Results", "Filter", "Filter"));
    // clear() resets the current index, so it is saved first.
    const int current = cbbOrder->currentIndex();
    cbbOrder->clear();
    cbbOrder->addItem(LangText("Results", "OrderFound", "Order found (by size)"));
    cbbOrder->addItem(LangText("Results", "OrderWasted", "Most space wasted first"));
    cbbOrder->addItem(LangText("Results", "OrderLargest", "Largest files first"));
    cbbOrder->addItem(LangText("Results", "OrderName", "By name"));
    cbbOrder->addItem(LangText("Results", "OrderFolder", "By folder"));
    cbbOrder->addItem(LangText("Results", "OrderNewest", "Newest first"));
    if (FPictureOrders) {
        cbbOrder->addItem(LangText("Results", "OrderAlike", "Most alike first"));
        cbbOrder->addItem(LangText("Results", "OrderLargestPictures", "Largest pictures first"));
    }
    // A blank box (-1, as ShowOrder leaves it for an order without an entry) comes back as the
    // first entry. Any other index is put back as it was.
    cbbOrder->setCurrentIndex(current < 0 && cbbOrder->count() > 0 ? 0 : current);
    cbbOrder->setAccessibleName(LangText("Results", "Order", "Order"));
    btnPreview->setText(LangText("Results", "Preview", "Preview"));
    btnPreview->setToolTip(
        LangText("Results", "PreviewHint", "Show the focused file beside the list"));
    btnSaveResult->setText(LangText("Results", "Save", "Save"));
    btnSaveResult->setToolTip(LangText("Results", "SaveHint", "Save this result to a file"));
    btnOpenResult->setText(LangText("Results", "Open", "Open"));
    btnOpenResult->setToolTip(LangText("Results", "OpenHint", "Open a saved result"));
}

void TResultsBar::SetTotals(const TResultTotals& Totals) {
    lblTotals->setText(TotalsText(Totals));
}

// Rebuilds the items when the picture orders come or go. If a picture entry was current and they
// are removed, the box falls back to entry 0; for example, index 6 with six items left becomes 0.
void TResultsBar::SetPictureOrders(bool On) {
    if (FPictureOrders == On)
        return;
    FPictureOrders = On;
    const int current = cbbOrder->currentIndex();
    Localize();
    cbbOrder->setCurrentIndex(current < cbbOrder->count() ? current : 0);
}

// Only entries actually in the box are searched. SortNone matches whatever Order is passed; every
// other entry needs both column and direction, so colFileName descending finds nothing.
void TResultsBar::ShowOrder(int Column, Qt::SortOrder Order) {
    for (int i = 0; i < std::min(static_cast<int>(std::size(kOrders)), cbbOrder->count()); ++i)
        if (kOrders[i].Column == Column &&
            (Column == TFileListModel::SortNone || kOrders[i].Order == Order)) {
            cbbOrder->setCurrentIndex(i);
            return;
        }
    // No entry matches, so the box is left blank.
    cbbOrder->setCurrentIndex(-1);
}

void TResultsBar::SetPreviewOn(bool On) {
    btnPreview->setChecked(On);
}

QString TResultsBar::FilterText() const {
    return edFilter->text();
}

void TResultsBar::ClearFilter() {
    // The first stop drops a timeout pending from earlier typing. clear() emits textChanged, which
    // restarts the timer, so the second stop cancels that; clearing thus emits no FilterChanged.
    FFilterDelay.stop();
    edFilter->clear();
    FFilterDelay.stop();
}
