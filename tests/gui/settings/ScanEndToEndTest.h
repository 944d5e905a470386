// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

// Qt Test suite holding the single end-to-end scan test.
class TScanEndToEndTest final : public QObject {
    Q_OBJECT
private slots:
    void scanHonoursChangedSettings();
};
