// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/toolkit/StockDialog.h"

#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace {

// Places the dialog once it knows its size, just before it first appears.
class TCentreOnShow final : public QObject {
public:
    TCentreOnShow(QDialog* Dialog, QWidget* Owner) : QObject(Dialog), FOwner(Owner) {}

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override {
        if (Event->type() == QEvent::Show && FOwner)
            CentreOnWindow(static_cast<QWidget*>(Watched), FOwner);
        return false;
    }

private:
    QPointer<QWidget> FOwner;
};

} // namespace

void CentreOnWindow(QWidget* Widget, const QWidget* Owner) {
    if (!Widget || !Owner)
        return;
    const QWidget* window = Owner->window();
    QRect place(QPoint(), Widget->frameGeometry().size());
    place.moveCenter(window->frameGeometry().center());
    if (const QScreen* screen = window->screen()) {
        const QRect area = screen->availableGeometry();
        place.moveRight(std::min(place.right(), area.right()));
        place.moveBottom(std::min(place.bottom(), area.bottom()));
        place.moveLeft(std::max(place.left(), area.left()));
        place.moveTop(std::max(place.top(), area.top()));
    }
    Widget->move(place.topLeft());
}

void PrepareStockDialog(QDialog* Dialog, QWidget* Owner) {
    if (!Dialog)
        return;
    // QDialog centres over its parent only roughly and not at all without one; the filter
    // belongs to the dialog and goes with it.
    Dialog->installEventFilter(new TCentreOnShow(Dialog, Owner));
}
