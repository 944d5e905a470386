// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/toolkit/WaitNotice.h"

#include "gui/toolkit/ImgData.h"
#include "gui/toolkit/SkinPainter.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace {
// Side in pixels of the square the spinner is painted in; the layout's left margin leaves room for
// it so the label never runs under the ring.
constexpr int SpinnerSide = 22;
}

// A frameless tool window that never accepts focus, so showing it leaves keyboard input with the
// owner.
TWaitNotice::TWaitNotice(QWidget* Owner)
    : QWidget(Owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                         Qt::WindowDoesNotAcceptFocus),
      FOwner(Owner), FText(new QLabel(this)) {
    const TImgData& Skin = TImgData::Instance();
    const int Pad = Skin.Metrics().Grid * 2;
    // Without this, show() would still activate the notice and take activation from the owner
    // window.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setFont(Skin.UiFont());
    auto* Layout = new QHBoxLayout(this);
    // The left margin clears the spinner, which paintEvent draws from x = Grid*2+2. For Grid 4:
    // Pad is 8, the margin is 8+22+4+4 = 38, and the ring spans x 10 to 32.
    Layout->setContentsMargins(Pad + SpinnerSide + Skin.Metrics().Grid + 4, Pad, Pad + 4, Pad);
    // Plain text, so a file name holding markup characters is shown as it is.
    FText->setTextFormat(Qt::PlainText);
    QPalette Colours = FText->palette();
    Colours.setColor(QPalette::WindowText, Skin.Palette().TextStrong);
    FText->setPalette(Colours);
    Layout->addWidget(FText);
    setMinimumWidth(240);
    // A tick every 30 ms turning 12 degrees gives one full turn in 30 ticks, about 0.9 s.
    FSpin.setInterval(30);
    connect(&FSpin, &QTimer::timeout, this, [this] {
        FAngle = (FAngle + 12) % 360;
        update();
    });
    if (FOwner) {
        // The filter sits on the owner's top-level window, so moving or resizing that window
        // re-centres the notice.
        FOwner->window()->installEventFilter(this);
    }
}

void TWaitNotice::ShowNotice(const QString& Text) {
    // A notice that was stepped back gets the stays-on-top flag again before it is shown.
    SetOnTop(true);
    SetText(Text);
    // The size follows the new text before centring, so the centre is worked out from the right
    // size.
    adjustSize();
    PlaceOverOwner();
    show();
    raise();
    FSpin.start();
}

void TWaitNotice::SetText(const QString& Text) {
    FText->setText(Text);
    // A hidden notice only stores the text; ShowNotice sizes and places it later.
    if (isVisible()) {
        adjustSize();
        PlaceOverOwner();
    }
}

QString TWaitNotice::Text() const {
    return FText->text();
}

void TWaitNotice::CloseNotice() {
    FSpin.stop();
    hide();
}

void TWaitNotice::StepBack() {
    if (!isVisible() || FSteppedBack)
        return;
    // Mapped again without the flag before the question is shown: the question, shown
    // last, lies above it.
    SetOnTop(false);
}

void TWaitNotice::StepForward() {
    if (!FSteppedBack)
        return;
    SetOnTop(true);
    raise();
}

void TWaitNotice::SetOnTop(bool OnTop) {
    FSteppedBack = !OnTop;
    // FSteppedBack is updated above even when the flag already matches and nothing else changes.
    if (windowFlags().testFlag(Qt::WindowStaysOnTopHint) == OnTop)
        return;
    // A new flag makes a new native window, which starts hidden.
    const bool shown = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, OnTop);
    if (shown) {
        // The new native window is placed over the owner again before it reappears.
        PlaceOverOwner();
        show();
    }
}

void TWaitNotice::PlaceOverOwner() {
    if (!FOwner) {
        return;
    }
    const QWidget* Window = FOwner->window();
    QRect Target(QPoint(), size());
    Target.moveCenter(Window->geometry().center());
    move(Target.topLeft());
}

bool TWaitNotice::eventFilter(QObject* Watched, QEvent* Event) {
    if (isVisible() && (Event->type() == QEvent::Move || Event->type() == QEvent::Resize)) {
        PlaceOverOwner();
    }
    // The base call is returned, so the owner's move and resize events are never swallowed.
    return QWidget::eventFilter(Watched, Event);
}

void TWaitNotice::paintEvent(QPaintEvent*) {
    const TImgData& Skin = TImgData::Instance();
    const TSkinPalette& P = Skin.Palette();
    QPainter Painter(this);
    Painter.setRenderHint(QPainter::Antialiasing);
    Painter.fillRect(rect(), P.Window);
    Painter.setPen(QPen(P.Border.darker(115), 1));
    // Half-pixel inset so the 1-pixel border falls on the outermost pixels instead of being split
    // across two.
    Painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    const int Pad = Skin.Metrics().Grid * 2 + 2;
    const QRectF Ring(Pad, (height() - SpinnerSide) / 2.0, SpinnerSide, SpinnerSide);
    const qreal Width = 3;
    // The ring is inset by half the pen width, so the 3-pixel stroke stays inside the 22-pixel
    // square.
    const QRectF Arc = Ring.adjusted(Width / 2, Width / 2, -Width / 2, -Width / 2);
    Painter.setPen(QPen(P.Track, Width));
    Painter.drawEllipse(Arc);
    QPen Pen(P.Primary, Width);
    Pen.setCapStyle(Qt::RoundCap);
    Painter.setPen(Pen);
    // Qt angles are in sixteenths of a degree and positive is counter-clockwise, so the negated,
    // growing FAngle turns the 100-degree arc clockwise.
    Painter.drawArc(Arc, -FAngle * 16, 100 * 16);
}
