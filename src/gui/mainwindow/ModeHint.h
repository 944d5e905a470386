// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "gui/toolkit/SkinLabel.h"

#include <QPointer>

class QComboBox;

/// One line under the comparison-mode box that says what the chosen mode compares, so that
/// nobody takes "same name and size" for a look at the content. It follows the box: its
/// choice, its items after a language switch, and whether it is shown.
class TModeHint final : public TSkinLabel {
    Q_OBJECT
public:
    explicit TModeHint(QComboBox* ModeBox, QWidget* Parent = nullptr);

    /// The explanation of a comparison mode in the current language; empty for no mode.
    static QString ModeText(int Mode);

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void Follow();

    QPointer<QComboBox> FModeBox;
};
