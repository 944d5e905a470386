// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "config/AppConfig.h"

#include <QObject>

class TSysPageTest final : public QObject {
    Q_OBJECT
private slots:
    // QtTest calls init before each test slot and cleanup after it, so every test below starts
    // from the state that init sets up.
    void init();
    void cleanup();
    void recycleAndBackupKeepOneProtection();
    // The _data slot supplies the QtTest rows for the slot of the same name, which then runs once
    // per row.
    void storedChoicesOpenAndSaveUnchanged_data();
    void storedChoicesOpenAndSaveUnchanged();
    void folderFrequencyAndColoursSaved();
    void cancelDiscardsEverything();
    void keyboardReachesEveryControl();
    void everyPageIsReachableAndOkSavesEachShownPage();

private:
    TAppConfig FConfig;
};
