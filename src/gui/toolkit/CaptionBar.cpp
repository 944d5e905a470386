// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/toolkit/CaptionBar.h"

#include "gui/toolkit/CaptionButton.h"
#include "gui/toolkit/ImgData.h"
#include "gui/toolkit/SkinFrame.h"
#include "gui/toolkit/SkinPopupMenu.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcut>

namespace {

// Returns null when the bar's parent is not a TSkinFrame; the mouse handlers then neither move nor
// resize the window.
TSkinFrame* FrameOf(const QWidget* Bar) {
    return qobject_cast<TSkinFrame*>(Bar->parentWidget());
}

} // namespace

TCaptionBar::TCaptionBar(QWidget* Parent) : QWidget(Parent) {
    const TImgData& Skin = TImgData::Instance();
    setFixedHeight(Skin.Metrics().CaptionHeight);
    // paintEvent fills the caption colour and the bottom border itself.
    setAttribute(Qt::WA_StyledBackground, false);
    // Tracking delivers move events without a pressed button, so the resize cursors can follow the
    // pointer near the frame's edges.
    setMouseTracking(true);

    auto* Layout = new QHBoxLayout(this);
    Layout->setContentsMargins(Skin.Metrics().Grid + 4, 0, 0, 0);
    Layout->setSpacing(0);
    FIcon = new QLabel(this);
    const int IconSide = Skin.Metrics().CaptionIcon;
    FIcon->setFixedSize(IconSide, IconSide);
    FTitle = new QLabel(this);
    FTitle->setObjectName(QStringLiteral("CaptionTitle"));
    FTitle->setTextFormat(Qt::PlainText);
    FTitle->setContentsMargins(Skin.Metrics().Grid, 0, 0, 0);
    // The ignored horizontal size policy and zero minimum width let a long title be clipped rather
    // than widen the bar and the window.
    FTitle->setMinimumWidth(0);
    FTitle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    Layout->addWidget(FIcon);
    Layout->addWidget(FTitle, 1);
    // This layout sits between the title and the standard buttons, so buttons from AddButton
    // appear to the left of the menu button.
    FExtraLayout = new QHBoxLayout();
    FExtraLayout->setSpacing(0);
    Layout->addLayout(FExtraLayout);

    FMenuButton = new TCaptionButton(TSkinGlyph::sgMenu, this);
    FMinimizeButton = new TCaptionButton(TSkinGlyph::sgMinimize, this);
    FMaximizeButton = new TCaptionButton(TSkinGlyph::sgMaximize, this);
    FCloseButton = new TCaptionButton(TSkinGlyph::sgClose, this);
    FCloseButton->SetDanger(true);
    for (TCaptionButton* Button : {FMenuButton, FMinimizeButton, FMaximizeButton, FCloseButton}) {
        Layout->addWidget(Button);
    }

    connect(FMenuButton, &QAbstractButton::clicked, this, &TCaptionBar::ShowMenu);
    connect(FMinimizeButton, &QAbstractButton::clicked, this,
            [this] { window()->showMinimized(); });
    connect(FMaximizeButton, &QAbstractButton::clicked, this, &TCaptionBar::ToggleMaximized);
    connect(FCloseButton, &QAbstractButton::clicked, this, [this] { window()->close(); });
    // Hints follow each textsChanged from TImgData, for example after a language switch.
    connect(&TImgData::Instance(), &TImgData::textsChanged, this, &TCaptionBar::RefreshTexts);
    auto* MenuKey = new QShortcut(QKeySequence(Qt::Key_F10), this);
    // The shortcut works anywhere in the window. The visibility check keeps F10 inert when
    // SetButtons hides the menu button.
    MenuKey->setContext(Qt::WindowShortcut);
    connect(MenuKey, &QShortcut::activated, this, [this] {
        if (FMenuButton->isVisible()) {
            ShowMenu();
        }
    });
    RefreshTexts();
}

void TCaptionBar::SetButtons(TCaptionButtons Buttons) {
    // The requested set is kept so that CanMaximize can check it apart from the button's current
    // visibility.
    FButtons = Buttons;
    FMenuButton->setVisible(Buttons.testFlag(cbMenu));
    FMinimizeButton->setVisible(Buttons.testFlag(cbMinimize));
    FMaximizeButton->setVisible(Buttons.testFlag(cbMaximize));
    FCloseButton->setVisible(Buttons.testFlag(cbClose));
}

void TCaptionBar::SetTitle(const QString& Title) {
    FTitle->setText(Title);
}

QString TCaptionBar::Title() const {
    return FTitle->text();
}

void TCaptionBar::SetIconVisible(bool Visible) {
    FIcon->setVisible(Visible);
}

TCaptionButton* TCaptionBar::AddButton(TSkinGlyph Glyph, const QString& Hint) {
    auto* Button = new TCaptionButton(Glyph, this);
    Button->setToolTip(Hint);
    FExtraLayout->addWidget(Button);
    return Button;
}

void TCaptionBar::SetMenu(TSkinPopupMenu* Menu) {
    FMenu = Menu;
}

void TCaptionBar::ShowMenu() {
    if (FMenu) {
        FMenu->PopupBelow(FMenuButton);
    }
}

bool TCaptionBar::CanMaximize() const {
    // isVisible is also false while the bar itself is hidden, so a double click maximises only on
    // a shown bar with the button enabled.
    return FButtons.testFlag(cbMaximize) && FMaximizeButton->isVisible();
}

void TCaptionBar::ToggleMaximized() {
    QWidget* Window = window();
    if (Window->isMaximized()) {
        Window->showNormal();
    } else {
        Window->showMaximized();
    }
    // The glyph and hint are synced after the state change, so a maximised window shows the
    // restore glyph.
    SyncWindowState();
}

void TCaptionBar::SyncWindowState() {
    const TSkinTexts& Texts = TImgData::Instance().Texts();
    const bool Maximized = window()->isMaximized();
    FMaximizeButton->SetGlyph(Maximized ? TSkinGlyph::sgRestore : TSkinGlyph::sgMaximize);
    FMaximizeButton->setToolTip(Maximized ? Texts.Restore : Texts.Maximize);
}

void TCaptionBar::RefreshTexts() {
    const TSkinTexts& Texts = TImgData::Instance().Texts();
    FMenuButton->setToolTip(Texts.Menu);
    FMinimizeButton->setToolTip(Texts.Minimize);
    FCloseButton->setToolTip(Texts.Close);
    SyncWindowState();
}

void TCaptionBar::showEvent(QShowEvent* Event) {
    // Rendered here rather than at creation, for the pixel ratio of the screen shown on.
    const int Side = TImgData::Instance().Metrics().CaptionIcon;
    // A window without its own icon shows the application icon.
    const QIcon Icon =
        window()->windowIcon().isNull() ? TImgData::Instance().AppIcon() : window()->windowIcon();
    FIcon->setPixmap(Icon.pixmap(QSize(Side, Side), devicePixelRatioF()));
    QWidget::showEvent(Event);
}

void TCaptionBar::paintEvent(QPaintEvent*) {
    const TSkinPalette& P = TImgData::Instance().Palette();
    QPainter Painter(this);
    Painter.fillRect(rect(), P.Caption);
    // A one-pixel line in the border colour along the bottom row separates the caption from the
    // client area.
    Painter.fillRect(QRect(0, height() - 1, width(), 1), P.Border);
}

void TCaptionBar::mousePressEvent(QMouseEvent* Event) {
    TSkinFrame* Frame = FrameOf(this);
    if (Event->button() != Qt::LeftButton || !Frame) {
        QWidget::mousePressEvent(Event);
        return;
    }
    // EdgesAt works in the frame's coordinates, so the press point is mapped from the bar to the
    // frame, its parent.
    const QPoint WindowPos = mapTo(Frame, Event->position().toPoint());
    // Resizing takes precedence: a press on the frame's outer edge within the bar starts a resize
    // rather than a move. A maximised window is not moved, and FDragging stays false.
    if (Frame->BeginResize(Frame->EdgesAt(WindowPos), Event->globalPosition().toPoint())) {
        FDragging = true;
        return;
    }
    if (!window()->isMaximized()) {
        Frame->BeginMove(Event->globalPosition().toPoint());
        FDragging = true;
    }
}

void TCaptionBar::mouseMoveEvent(QMouseEvent* Event) {
    TSkinFrame* Frame = FrameOf(this);
    if (!Frame) {
        return;
    }
    // While a drag is under way, every move goes to the frame and the hover cursor is left alone.
    if (FDragging) {
        Frame->ContinueDrag(Event->globalPosition().toPoint());
        return;
    }
    const Qt::Edges Edges = Frame->EdgesAt(mapTo(Frame, Event->position().toPoint()));
    // The top-left corner gets the diagonal cursor from top-left to bottom-right, and the
    // top-right corner the other diagonal. The top edge alone gets the vertical cursor, a left or
    // right edge the horizontal one, and no edge the default cursor.
    if (Edges == (Qt::TopEdge | Qt::LeftEdge) || Edges == (Qt::TopEdge | Qt::RightEdge)) {
        setCursor(Edges.testFlag(Qt::LeftEdge) ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor);
    } else if (Edges.testFlag(Qt::TopEdge)) {
        setCursor(Qt::SizeVerCursor);
    } else if (Edges) {
        setCursor(Qt::SizeHorCursor);
    } else {
        unsetCursor();
    }
}

void TCaptionBar::mouseReleaseEvent(QMouseEvent* Event) {
    // EndDrag runs only for a drag that this bar started, and FDragging is cleared in every case.
    if (TSkinFrame* Frame = FrameOf(this); Frame && FDragging) {
        Frame->EndDrag();
    }
    FDragging = false;
    QWidget::mouseReleaseEvent(Event);
}

void TCaptionBar::mouseDoubleClickEvent(QMouseEvent* Event) {
    // Only a left double click toggles, and only when maximising is offered.
    if (Event->button() == Qt::LeftButton && CanMaximize()) {
        ToggleMaximized();
    }
}
