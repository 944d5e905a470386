// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/shell/StartupTasks.h"

#include "app/StaleTemporaries.h"
#include "app/online/CheckUpdate.h"
#include "config/AppConfig.h"
#include "config/RegionalEdition.h"
#include "gui/shell/MainFormMenu.h"
#include "platform/LocalTime.h"

#include <QThread>
#include <QWidget>
#ifdef TARNWICK_WEB_BROWSER
#include "gui/web/OnlineServices.h"
#endif
#include <memory>

TStartupTasks::TStartupTasks(QObject* Window) : QObject(Window) {
    tmrStartup.setInterval(10);
    tmrStartup.setSingleShot(true);
    connect(&tmrStartup, &QTimer::timeout, this, &TStartupTasks::tmrStartupTimer);
    tmrStartup.start();
}

TStartupTasks::~TStartupTasks() {
    if (FCleanup)
        FCleanup->wait();
}

void TStartupTasks::tmrStartupTimer() {
    tmrStartup.stop();
    ++FRunCount;
    RemoveLeftoversAtStart();
    CheckForUpdateAtStart();
    if (!RegionalEdition())
        FetchNewsAtStart();
    emit finished();
}

void TStartupTasks::RemoveLeftoversAtStart() {
    // Folders on slow disks may take a moment to list: never on the GUI thread.
    auto removed = std::make_shared<int>(0);
    FCleanup = QThread::create(
        [removed, cleanup = TStaleTemporaries(AppConfig.DataPath, AppConfig.backPath)]() mutable {
            *removed = static_cast<int>(cleanup.Run());
        });
    FCleanup->setParent(this);
    connect(FCleanup, &QThread::finished, this, [this, removed] {
        FCleanup->deleteLater();
        FCleanup = nullptr;
        emit leftoversRemoved(*removed);
    });
    FCleanup->start();
}

void TStartupTasks::CheckForUpdateAtStart() {
    if (!UpdateCheckDue(AppConfig.AutoUpdate, AppConfig.LastUpdate, platform::NowLocalDateTime()))
        return;
    if (auto* menu = parent()->findChild<TMainFormMenu*>(QString(), Qt::FindDirectChildrenOnly))
        menu->DoCheckNewVer(false);
}

void TStartupTasks::FetchNewsAtStart() {
#ifdef TARNWICK_WEB_BROWSER
    // The news and the support centre need the embedded browser to show anything; without
    // it their buttons stay hidden and nothing is asked.
    StartOnlineServices(qobject_cast<QWidget*>(parent()));
#endif
}
