// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "config/AppConfig.h"

#include <QObject>
#include <QTemporaryDir>
#include <memory>

// Qt Test runs each private slot as a test. A slot ending in _data supplies the rows for the slot
// of the same name, and init runs before every test.
class TFilterPageTest final : public QObject {
    Q_OBJECT
private slots:
    void init();
    void sizeFieldsRoundTrip_data();
    void sizeFieldsRoundTrip();
    void sizeIsRefused_data();
    void sizeIsRefused();
    void sizeFieldsTakeOnlyANumber_data();
    void sizeFieldsTakeOnlyANumber();
    void storedSizeTextsShowTheirUnit_data();
    void storedSizeTextsShowTheirUnit();
    void limitsSurviveALanguageSwitch();
    void okWritesTheConfigFile();
    void inclusionTicksGiveIdsAndPatterns();
    void nothingTickedGivesEmptyLists();
    void exclusionSideByKind();
    void pageAndLoaderAgreeThroughConfigFile();
    void addKeyword_data();
    void addKeyword();
    void addedEntriesSurviveCancelUnticked();
    void localisedTexts();

private:
    TAppConfig FConfig;
    // Held through a pointer so it can be replaced by a fresh, empty folder. QTemporaryDir removes
    // its folder when it is destroyed.
    std::unique_ptr<QTemporaryDir> FFolders;
};
