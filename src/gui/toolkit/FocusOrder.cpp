// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/toolkit/FocusOrder.h"

#include <QLayout>
#include <QList>
#include <QWidget>
#include <algorithm>
#include <climits>

namespace {

// The indexes that lead from Layout to Target through nested layouts; false when not there.
bool LayoutPath(const QLayout* Layout, const QWidget* Target, QList<int>& Path) {
    // Depth-first search: each item's index is pushed before descending into its nested layout and
    // popped again when the target is not found beneath it, so on success Path holds one index per
    // nesting level, for example {2, 0} for the first item inside the layout that is item 2.
    for (int i = 0; i < Layout->count(); ++i) {
        QLayoutItem* item = Layout->itemAt(i);
        if (item->widget() == Target) {
            Path << i;
            return true;
        }
        if (const QLayout* inner = item->layout()) {
            Path << i;
            if (LayoutPath(inner, Target, Path))
                return true;
            Path.removeLast();
        }
    }
    return false;
}

// Where Widget stands in the layouts between Window and itself, as one comparable key.
QList<int> OrderKey(const QWidget* Widget, const QWidget* Window) {
    QList<QList<int>> levels;
    for (const QWidget* w = Widget; w && w != Window; w = w->parentWidget()) {
        QList<int> path;
        const QWidget* parent = w->parentWidget();
        // A widget with no parent, no parent layout, or no place in that layout gets INT_MAX, so
        // it sorts after every laid-out sibling.
        if (!parent || !parent->layout() || !LayoutPath(parent->layout(), w, path))
            path = {INT_MAX};
        // The walk runs from the widget up to Window, so prepending leaves the outermost level
        // first.
        levels.prepend(path);
    }
    QList<int> key;
    for (const QList<int>& level : levels)
        key << level << -1;
    return key;
}

} // namespace

void OrderFocusByLayout(QWidget* Window) {
    QList<QWidget*> stops;
    // findChildren also returns hidden widgets, so they keep their place; window() == Window
    // leaves out controls of separate child windows, and a widget with a focus proxy is skipped.
    for (QWidget* widget : Window->findChildren<QWidget*>())
        if (widget->window() == Window && (widget->focusPolicy() & Qt::TabFocus) &&
            !widget->focusProxy())
            stops << widget;
    QList<std::pair<QList<int>, QWidget*>> keyed;
    for (QWidget* widget : stops)
        keyed.append({OrderKey(widget, Window), widget});
    // Stable, so widgets with equal keys, such as two INT_MAX siblings, keep the order
    // findChildren gave them.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& A, const auto& B) { return A.first < B.first; });
    // Chaining consecutive pairs gives the whole ring in key order.
    for (qsizetype i = 1; i < keyed.size(); ++i)
        QWidget::setTabOrder(keyed[i - 1].second, keyed[i].second);
}
