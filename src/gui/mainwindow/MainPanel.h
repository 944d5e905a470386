// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

/// A plain area of the main window in the skin's colours, with a separator line on the
/// chosen edges (the top panel has one below, the bottom bar one above).
class TMainPanel final : public QWidget {
    Q_OBJECT
public:
    TMainPanel(const QString& Name, Qt::Edges Lines, QWidget* Parent = nullptr);

protected:
    void paintEvent(QPaintEvent* Event) override;

private:
    Qt::Edges FLines;
};
