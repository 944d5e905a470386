// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/mainwindow/MainPanel.h"

#include "gui/toolkit/ImgData.h"

#include <QPainter>

TMainPanel::TMainPanel(const QString& Name, Qt::Edges Lines, QWidget* Parent)
    : QWidget(Parent), FLines(Lines) {
    setObjectName(Name);
    setFocusPolicy(Qt::ClickFocus); // the window hands the focus to the top panel on show
}

// Fills the whole widget with the window colour first. The lines then lie inside its own
// rectangle, so the bottom line is at height() - 1, not at height(), which would fall outside.
void TMainPanel::paintEvent(QPaintEvent* Event) {
    Q_UNUSED(Event);
    const TSkinPalette& palette = TImgData::Instance().Palette();
    QPainter painter(this);
    painter.fillRect(rect(), palette.Window);
    painter.setPen(QPen(palette.Border, 1));
    if (FLines & Qt::TopEdge)
        painter.drawLine(0, 0, width() - 1, 0);
    if (FLines & Qt::BottomEdge)
        painter.drawLine(0, height() - 1, width() - 1, height() - 1);
}
