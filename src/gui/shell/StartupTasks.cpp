// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/shell/StartupTasks.h"

#include "app/deletion/StaleTemporaries.h"
#include "app/online/CheckUpdate.h"
#include "config/AppConfig.h"
#include "config/RegionalEdition.h"
#include "gui/shell/MainFormMenu.h"
#include "platform/LocalTime.h"

#include <QWidget>
#ifdef TARNWICK_WEB_BROWSER
#include "gui/web/OnlineServices.h"
#endif
#include <memory>

TStartupTasks::TStartupTasks(QObject* Window, TStartupTargets Targets)
    : QObject(Window), FTargets(Targets) {
    tmrStartup.setInterval(10);
    tmrStartup.setSingleShot(true);
    connect(&tmrStartup, &QTimer::timeout, this, &TStartupTasks::tmrStartupTimer);
    tmrStartup.start();
}

TStartupTasks::~TStartupTasks() = default;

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
    // The clean-up cannot be stopped halfway; the owner waits for it.
    auto removed = std::make_shared<int>(0);
    FCleanup = TWorkerThread(
        this,
        [removed, cleanup = TStaleTemporaries(AppConfig.DataPath, AppConfig.backPath)]() mutable {
            *removed = static_cast<int>(cleanup.Run());
        },
        [] {}, [this, removed] { emit leftoversRemoved(*removed); });
}

void TStartupTasks::CheckForUpdateAtStart() {
    if (!UpdateCheckDue(AppConfig.AutoUpdate, AppConfig.LastUpdate, platform::NowLocalDateTime()))
        return;
    if (FTargets.Menu)
        FTargets.Menu->DoCheckNewVer(false);
}

void TStartupTasks::FetchNewsAtStart() {
#ifdef TARNWICK_WEB_BROWSER
    // The news and the support centre need the embedded browser to show anything; without
    // it their buttons stay hidden and nothing is asked.
    StartOnlineServices(qobject_cast<QWidget*>(parent()), FTargets.MessageButton,
                        FTargets.FeedbackButton);
#endif
}
