#include "gui/toolkit/SkinLabel.h"

#include "gui/toolkit/ImgData.h"

#include <QPainter>

TSkinLabel::TSkinLabel(QWidget* Parent) : TSkinLabel(QString(), TLabelRole::lrNormal, Parent) {}

TSkinLabel::TSkinLabel(const QString& Caption, TLabelRole Role, QWidget* Parent)
    : QLabel(Caption, Parent) {
    setTextFormat(Qt::PlainText);
    SetRole(Role);
}

void TSkinLabel::SetRole(TLabelRole Role) {
    FRole = Role;
    const TImgData& Skin = TImgData::Instance();
    QFont Font = font();
    Font.setBold(Role == TLabelRole::lrStatus || Role == TLabelRole::lrTitle);
    const qreal Base = Skin.UiFont().pointSizeF();
    Font.setPointSizeF(
        Role == TLabelRole::lrTitle ? Base + 4 : (Role == TLabelRole::lrStatus ? Base + 1 : Base));
    setFont(Font);
    QPalette Colours = palette();
    const bool Quiet = Role == TLabelRole::lrSecondary;
    Colours.setColor(
        QPalette::WindowText,
        Quiet ? Skin.Palette().TextSecondary
              : (Role == TLabelRole::lrNormal ? Skin.Palette().Text : Skin.Palette().TextStrong));
    setPalette(Colours);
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
