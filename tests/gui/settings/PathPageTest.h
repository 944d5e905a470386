// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "config/AppConfig.h"

#include <QObject>
#include <QTemporaryDir>
#include <memory>

// Qt Test suite for the scan-locations page; Qt Test calls init before each test slot, so every
// test starts from what init sets up.
class TPathPageTest final : public QObject {
    Q_OBJECT
private slots:
    void init();
    void builtInLocationsComeFirst();
    void loadShowsEntriesInOrder();
    // Supplies the rows that Qt Test runs saveWritesTicksInListOrder once for each.
    void saveWritesTicksInListOrder_data();
    void saveWritesTicksInListOrder();
    void addEntryAddsTickedFolderKeptAfterCancel();
    // Supplies the rows for addEntryMatchesTextExactly.
    void addEntryMatchesTextExactly_data();
    void addEntryMatchesTextExactly();
    void removeButtonRemovesOnlyThePressedEntry();
    void keyboardTicksRemovesAndConfirms();
    void escapeCancels();
    void droppedFoldersBecomeTickedLocations();
    void okSavesOnlyThePageShown();

private:
    // The configuration that the tests' settings windows work on.
    TAppConfig FConfig;
    // Held through a pointer so that a new QTemporaryDir can replace it; destroying one removes
    // its folder.
    std::unique_ptr<QTemporaryDir> FFolders;
};
