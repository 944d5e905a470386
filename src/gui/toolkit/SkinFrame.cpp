// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/toolkit/SkinFrame.h"

#include "gui/toolkit/CaptionBar.h"
#include "gui/toolkit/ImgData.h"

#include <QEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcut>
#include <QVBoxLayout>
#include <QWindow>

TSkinFrame::TSkinFrame(QWidget* Window) : QWidget(Window), FWindow(Window) {
    // The frame puts itself into a new zero-margin layout on Window, so Window must not already
    // have a layout. The caption bar sits on top and the client area takes all the stretch.
    auto* Outer = new QVBoxLayout(Window);
    Outer->setContentsMargins(0, 0, 0, 0);
    Outer->setSpacing(0);
    Outer->addWidget(this);

    auto* Layout = new QVBoxLayout(this);
    Layout->setSpacing(0);
    FCaptionBar = new TCaptionBar(this);
    FClient = new QWidget(this);
    FClient->setObjectName(QStringLiteral("ClientArea"));
    Layout->addWidget(FCaptionBar);
    Layout->addWidget(FClient, 1);
    // Mouse tracking delivers moves with no button held, which UpdateCursor needs to show resize
    // cursors on hover.
    setMouseTracking(true);
    UpdateMargins();

    // Window managers differ in what they do for frameless windows; the usual keys work here
    // whatever the window manager does.
    auto* CloseKey = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_F4), Window);
    CloseKey->setContext(Qt::WindowShortcut);
    connect(CloseKey, &QShortcut::activated, Window, &QWidget::close);

    // The filter follows later state and title changes; the current title is copied now because
    // only changes are seen.
    FWindow->installEventFilter(this);
    FCaptionBar->SetTitle(FWindow->windowTitle());
}

void TSkinFrame::SetResizable(bool Resizable) {
    FResizable = Resizable;
    UpdateMargins();
}

// Maximized and full-screen windows lose the border. The grip margin subtracts the border the
// outer layout already gives: for example, grip 6 and border 1 leave 5 pixels at the left, right
// and bottom of the client, and none at the top, where the caption bar is.
void TSkinFrame::UpdateMargins() {
    const TSkinMetrics& M = TImgData::Instance().Metrics();
    const bool Framed = !(FWindow->isMaximized() || FWindow->isFullScreen());
    const int Border = Framed ? M.BorderWidth : 0;
    layout()->setContentsMargins(Border, Border, Border, Border);
    // The client keeps a grip's width free at the sides and bottom so that the edges can be
    // caught with the mouse.
    const int Grip = Framed && FResizable ? M.ResizeGrip - M.BorderWidth : 0;
    FClient->setContentsMargins(Grip, 0, Grip, Grip);
}

// A point within Grip of an edge selects that edge. Near a corner the zone reaches Corner = 3 ×
// Grip along the adjacent edge. With grip 6 and a width of 800, (10, 2) gives Top|Left, a diagonal
// resize, and (100, 2) gives Top only.
Qt::Edges TSkinFrame::EdgesAt(QPoint WindowPos) const {
    if (!FResizable || FWindow->isMaximized() || FWindow->isFullScreen()) {
        return {};
    }
    const int Grip = TImgData::Instance().Metrics().ResizeGrip;
    const int Corner = Grip * 3;
    const QRect Area = rect();
    Qt::Edges Edges;
    const bool NearLeft = WindowPos.x() < Grip;
    const bool NearRight = WindowPos.x() >= Area.width() - Grip;
    const bool NearTop = WindowPos.y() < Grip;
    const bool NearBottom = WindowPos.y() >= Area.height() - Grip;
    if (NearLeft || ((NearTop || NearBottom) && WindowPos.x() < Corner)) {
        Edges |= Qt::LeftEdge;
    }
    if (NearRight || ((NearTop || NearBottom) && WindowPos.x() >= Area.width() - Corner)) {
        Edges |= Qt::RightEdge;
    }
    if (NearTop || ((NearLeft || NearRight) && WindowPos.y() < Corner)) {
        Edges |= Qt::TopEdge;
    }
    if (NearBottom || ((NearLeft || NearRight) && WindowPos.y() >= Area.height() - Corner)) {
        Edges |= Qt::BottomEdge;
    }
    return Edges;
}

// The window system's resize is tried first. If there is none, or it is refused, the start state
// is recorded and ContinueDrag resizes by hand. Either way the result is true once Edges is
// non-empty.
bool TSkinFrame::BeginResize(Qt::Edges Edges, QPoint GlobalPos) {
    if (!Edges) {
        return false;
    }
    QWindow* Handle = FWindow->windowHandle();
    if (Handle && Handle->startSystemResize(Edges)) {
        return true;
    }
    FManualResize = true;
    FDragEdges = Edges;
    FDragStart = GlobalPos;
    FStartGeometry = FWindow->geometry();
    return true;
}

// Same scheme as BeginResize: a system move, or else a manual move driven by ContinueDrag.
void TSkinFrame::BeginMove(QPoint GlobalPos) {
    QWindow* Handle = FWindow->windowHandle();
    if (Handle && Handle->startSystemMove()) {
        return;
    }
    FManualMove = true;
    FDragStart = GlobalPos;
    FStartPos = FWindow->pos();
}

// A manual move wins over a resize. Each dragged edge moves by the delta from the press point but
// stops where the window would fall below the larger of minimumSizeHint and minimumSize; the ±1
// comes from QRect's inclusive right and bottom. Example: least width 300, start left 100, right
// 599, drag the left edge by +300: left = min(400, 599 − 300 + 1) = 300, which keeps the width at
// 300.
bool TSkinFrame::ContinueDrag(QPoint GlobalPos) {
    const QPoint Delta = GlobalPos - FDragStart;
    if (FManualMove) {
        FWindow->move(FStartPos + Delta);
        return true;
    }
    if (!FManualResize) {
        return false;
    }
    QRect Target = FStartGeometry;
    const QSize Least = FWindow->minimumSizeHint().expandedTo(FWindow->minimumSize());
    if (FDragEdges.testFlag(Qt::LeftEdge)) {
        Target.setLeft(qMin(Target.left() + Delta.x(), Target.right() - Least.width() + 1));
    }
    if (FDragEdges.testFlag(Qt::RightEdge)) {
        Target.setRight(qMax(Target.right() + Delta.x(), Target.left() + Least.width() - 1));
    }
    if (FDragEdges.testFlag(Qt::TopEdge)) {
        Target.setTop(qMin(Target.top() + Delta.y(), Target.bottom() - Least.height() + 1));
    }
    if (FDragEdges.testFlag(Qt::BottomEdge)) {
        Target.setBottom(qMax(Target.bottom() + Delta.y(), Target.top() + Least.height() - 1));
    }
    FWindow->setGeometry(Target);
    return true;
}

// Only the manual flags are cleared; system drags never set them.
void TSkinFrame::EndDrag() {
    FManualMove = false;
    FManualResize = false;
    FDragEdges = {};
}

bool TSkinFrame::eventFilter(QObject* Watched, QEvent* Event) {
    if (Watched == FWindow) {
        // Margins, border and caption-bar buttons all depend on the maximized or full-screen
        // state, so all three are refreshed. The event is not consumed.
        if (Event->type() == QEvent::WindowStateChange) {
            UpdateMargins();
            FCaptionBar->SyncWindowState();
            update();
        } else if (Event->type() == QEvent::WindowTitleChange) {
            FCaptionBar->SetTitle(FWindow->windowTitle());
        }
    }
    return QWidget::eventFilter(Watched, Event);
}

void TSkinFrame::paintEvent(QPaintEvent*) {
    const TSkinPalette& P = TImgData::Instance().Palette();
    QPainter Painter(this);
    Painter.fillRect(rect(), P.Window);
    // The border shows only while the window is framed. The rectangle shrinks by one pixel so the
    // 1-pixel pen's right and bottom lines stay inside the widget.
    if (!FWindow->isMaximized() && !FWindow->isFullScreen()) {
        Painter.setPen(QPen(P.Border.darker(112), 1));
        Painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void TSkinFrame::UpdateCursor(QPoint WindowPos) {
    const Qt::Edges Edges = EdgesAt(WindowPos);
    const bool Horizontal = Edges & (Qt::LeftEdge | Qt::RightEdge);
    const bool Vertical = Edges & (Qt::TopEdge | Qt::BottomEdge);
    if (Horizontal && Vertical) {
        // The top-left and bottom-right corners take the falling-diagonal cursor; the other two
        // corners take the rising one.
        const bool Falling =
            Edges == (Qt::TopEdge | Qt::LeftEdge) || Edges == (Qt::BottomEdge | Qt::RightEdge);
        setCursor(Falling ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor);
    } else if (Horizontal) {
        setCursor(Qt::SizeHorCursor);
    } else if (Vertical) {
        setCursor(Qt::SizeVerCursor);
    } else {
        unsetCursor();
    }
}

void TSkinFrame::mousePressEvent(QMouseEvent* Event) {
    // Only a left press over a grip zone starts a resize; any other press goes to QWidget.
    if (Event->button() == Qt::LeftButton &&
        BeginResize(EdgesAt(Event->position().toPoint()), Event->globalPosition().toPoint())) {
        return;
    }
    QWidget::mousePressEvent(Event);
}

void TSkinFrame::mouseMoveEvent(QMouseEvent* Event) {
    // While a manual drag runs, the cursor is left as it is; otherwise it follows the edge under
    // the pointer.
    if (!ContinueDrag(Event->globalPosition().toPoint())) {
        UpdateCursor(Event->position().toPoint());
    }
}

void TSkinFrame::mouseReleaseEvent(QMouseEvent* Event) {
    EndDrag();
    QWidget::mouseReleaseEvent(Event);
}

void TSkinFrame::leaveEvent(QEvent* Event) {
    // During a manual resize, leaving the frame keeps the resize cursor.
    if (!FManualResize) {
        unsetCursor();
    }
    QWidget::leaveEvent(Event);
}
