// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/settings/ColorSwatch.h"

#include "gui/toolkit/ImgData.h"
#include "gui/toolkit/SkinAccessible.h"
#include "gui/toolkit/SkinPainter.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

// StrongFocus lets both Tab and a click give the swatch the focus, which keyPressEvent needs to
// see Space and paintEvent needs to draw the ring; the fixed size policy keeps it at sizeHint.
TColorSwatch::TColorSwatch(QWidget* Parent) : QWidget(Parent) {
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Pressing it opens the colour dialog: a button to a screen reader.
    SetAccessibleRole(this, QAccessible::Button);
}

void TColorSwatch::SetColor(const QColor& Color) {
    FColor = Color;
    // The accessible description carries the colour's name, so a screen reader announces the
    // current colour; update repaints the field in it.
    setAccessibleDescription(Color.name());
    update();
}

QSize TColorSwatch::sizeHint() const {
    // Width is fixed at 56; the height follows the skin's field height so the swatch lines up with
    // the edits beside it.
    return {56, TImgData::Instance().Metrics().FieldHeight};
}

void TColorSwatch::paintEvent(QPaintEvent*) {
    const TImgData& skin = TImgData::Instance();
    const TSkinPalette& palette = skin.Palette();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The field is inset 3 pixels on every side, leaving room for the focus ring drawn around the
    // whole rect.
    const QRectF field = QRectF(rect()).adjusted(3, 3, -3, -3);
    // The border switches to PrimaryHover while FHover is set by enterEvent and cleared by
    // leaveEvent.
    SkinPainter::PaintField(painter, field, FColor,
                            FHover ? palette.PrimaryHover : palette.FieldBorder,
                            skin.Metrics().Radius - 2);
    if (hasFocus())
        SkinPainter::PaintFocusRing(painter, QRectF(rect()), skin.Metrics().Radius);
}

void TColorSwatch::mousePressEvent(QMouseEvent* Event) {
    // Only the left button asks for a colour; other buttons do nothing here.
    if (Event->button() == Qt::LeftButton)
        emit pressed();
}

void TColorSwatch::keyPressEvent(QKeyEvent* Event) {
    // Space, as on a button; Enter stays the dialog's.
    if (Event->key() == Qt::Key_Space && Event->modifiers() == Qt::NoModifier) {
        emit pressed();
        return;
    }
    // Every other key, Space with a modifier and Enter among them, goes to QWidget.
    QWidget::keyPressEvent(Event);
}

void TColorSwatch::enterEvent(QEnterEvent* Event) {
    // Each hover change repaints so the border colour follows the pointer.
    FHover = true;
    update();
    QWidget::enterEvent(Event);
}

void TColorSwatch::leaveEvent(QEvent* Event) {
    FHover = false;
    update();
    QWidget::leaveEvent(Event);
}
