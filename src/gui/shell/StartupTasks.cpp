#include "gui/shell/StartupTasks.h"

#include "gui/mainwindow/RegionalEdition.h"

TStartupTasks::TStartupTasks(QObject* Window) : QObject(Window) {
    tmrStartup.setInterval(10);
    tmrStartup.setSingleShot(true);
    connect(&tmrStartup, &QTimer::timeout, this, &TStartupTasks::tmrStartupTimer);
    tmrStartup.start();
}

void TStartupTasks::tmrStartupTimer() {
    tmrStartup.stop();
    ++FRunCount;
    CheckForUpdateAtStart();
    if (!RegionalEdition())
        FetchNewsAtStart();
    emit finished();
}

void TStartupTasks::CheckForUpdateAtStart() {}

void TStartupTasks::FetchNewsAtStart() {}
