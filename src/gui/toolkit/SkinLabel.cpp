// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/toolkit/SkinLabel.h"

#include "gui/toolkit/ImgData.h"

#include <QApplication>
#include <QEvent>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

TSkinLabel::TSkinLabel(QWidget* Parent) : TSkinLabel(QString(), TLabelRole::lrNormal, Parent) {}

TSkinLabel::TSkinLabel(const QString& Caption, TLabelRole Role, QWidget* Parent)
    : QLabel(Caption, Parent) {
    setTextFormat(Qt::PlainText);
    if (Parent) {
        Parent->installEventFilter(this);
    }
    SetRole(Role);
}

void TSkinLabel::SetRole(TLabelRole Role) {
    FRole = Role;
    const TSkinPalette& P = TImgData::Instance().Palette();
    QPalette Colours = palette();
    const QColor Ink = Role == TLabelRole::lrSecondary ? P.TextSecondary
                       : Role == TLabelRole::lrNormal  ? P.Text
                                                       : P.TextStrong;
    Colours.setColor(QPalette::WindowText, Ink);
    setPalette(Colours);
    ApplyRoleFont();
}

void TSkinLabel::ApplyRoleFont() {
    // Weight and size are set relative to the inherited font, so the label follows the
    // window's language font; the face is never set here.
    const int Step = FRole == TLabelRole::lrTitle ? 4 : (FRole == TLabelRole::lrStatus ? 1 : 0);
    const QFont Inherited = parentWidget() ? parentWidget()->font() : QApplication::font();
    // A fresh font sets only what it names; everything else stays inherited.
    QFont Font;
    Font.setBold(FRole == TLabelRole::lrStatus || FRole == TLabelRole::lrTitle);
    if (Step > 0 && Inherited.pointSizeF() > 0) {
        Font.setPointSizeF(Inherited.pointSizeF() + Step);
    }
    if (Font.resolve(Inherited) != font()) {
        setFont(Font);
    }
}

void TSkinLabel::changeEvent(QEvent* Event) {
    QLabel::changeEvent(Event);
    if (Event->type() == QEvent::ParentAboutToChange && parentWidget()) {
        parentWidget()->removeEventFilter(this);
    } else if (Event->type() == QEvent::ParentChange && parentWidget()) {
        parentWidget()->installEventFilter(this);
        ApplyRoleFont();
    }
}

bool TSkinLabel::eventFilter(QObject* Watched, QEvent* Event) {
    // Qt sends no font change to a child whose size is set explicitly, so the parent's
    // change is watched instead.
    if (true && Watched == parentWidget() && Event->type() == QEvent::FontChange) {
        ApplyRoleFont();
    }
    return QLabel::eventFilter(Watched, Event);
}

void TSkinLabel::SetElideMode(Qt::TextElideMode Mode) {
    FElide = Mode;
    if (Mode != Qt::ElideNone) {
        setWordWrap(false);
        setSizePolicy(QSizePolicy::Ignored, sizePolicy().verticalPolicy());
    }
    updateGeometry();
    update();
}

QSize TSkinLabel::minimumSizeHint() const {
    if (FElide == Qt::ElideNone) {
        return QLabel::minimumSizeHint();
    }
    return {0, fontMetrics().height()};
}

bool TSkinLabel::Elided() const {
    return FElide != Qt::ElideNone &&
           fontMetrics().horizontalAdvance(text()) > contentsRect().width();
}

bool TSkinLabel::event(QEvent* Event) {
    // A shortened line shows its whole text when the mouse rests on it, unless the label
    // has a hint of its own.
    if (Event->type() == QEvent::ToolTip && FElide != Qt::ElideNone && toolTip().isEmpty()) {
        if (Elided()) {
            QToolTip::showText(static_cast<QHelpEvent*>(Event)->globalPos(), text(), this);
        } else {
            QToolTip::hideText();
            Event->ignore();
        }
        return true;
    }
    return QLabel::event(Event);
}

void TSkinLabel::paintEvent(QPaintEvent* Event) {
    if (FElide == Qt::ElideNone) {
        QLabel::paintEvent(Event);
        return;
    }
    QPainter Painter(this);
    const QRect Area = contentsRect();
    const QString Shown = fontMetrics().elidedText(text(), FElide, Area.width());
    Painter.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    Painter.drawText(Area, int(alignment()) | Qt::TextSingleLine, Shown);
}
