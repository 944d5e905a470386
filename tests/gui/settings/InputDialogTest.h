// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

class TInputDialogTest final : public QObject {
    Q_OBJECT
private slots:
    // Data slot feeding focus, key, expected open state and result to the test below.
    void enterActsOnlyOnFocusedButtons_data();
    void enterActsOnlyOnFocusedButtons();
    void closingCountsAsCancel();
    void okWithEmptyField();
    void texts();
};
