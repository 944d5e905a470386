// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPoint>
#include <QRect>
#include <QWidget>

class TCaptionBar;

/// The whole face of a frameless top-level window: a one-pixel border, the caption bar and
/// the client area. It moves and resizes its window through the window system where it can
/// (QWindow::startSystemMove/startSystemResize) and by hand where it cannot.
class TSkinFrame final : public QWidget {
    Q_OBJECT
public:
    explicit TSkinFrame(QWidget* Window);

    TCaptionBar* CaptionBar() const { return FCaptionBar; }
    /// The widget that carries the window's own content; give it a layout.
    QWidget* ClientArea() const { return FClient; }
    void SetResizable(bool Resizable);
    bool Resizable() const { return FResizable; }

    /// Window edges under a point of the window (empty when none or when not resizable).
    Qt::Edges EdgesAt(QPoint WindowPos) const;
    /// Starts a resize or move by mouse; false when Edges is empty.
    bool BeginResize(Qt::Edges Edges, QPoint GlobalPos);
    void BeginMove(QPoint GlobalPos);
    /// Continues a manual move or resize (platforms without system moves); false when none runs.
    bool ContinueDrag(QPoint GlobalPos);
    void EndDrag();

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void paintEvent(QPaintEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void leaveEvent(QEvent* Event) override;

private:
    void UpdateMargins();
    void UpdateCursor(QPoint WindowPos);

    QWidget* FWindow;
    TCaptionBar* FCaptionBar;
    QWidget* FClient;
    bool FResizable = true;
    Qt::Edges FDragEdges;
    bool FManualMove = false;
    bool FManualResize = false;
    QPoint FDragStart;
    QRect FStartGeometry;
    QPoint FStartPos;
};
