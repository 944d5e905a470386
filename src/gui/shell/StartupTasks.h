#pragma once

#include <QObject>
#include <QTimer>

/// The main window's one-shot start-up timer: 10 ms after the message loop runs, it starts
/// the automatic update check and, outside the regional edition, the news fetch; then it
/// stays off for the rest of the run. Give it the main window as parent.
class TStartupTasks final : public QObject {
    Q_OBJECT
public:
    explicit TStartupTasks(QObject* Window);

    /// How often the steps ran (once per program run).
    int RunCount() const { return FRunCount; }

signals:
    void finished();

private:
    void tmrStartupTimer();
    /// The automatic update check, when one is due. Filled by the update-check work.
    void CheckForUpdateAtStart();
    /// The news fetch. Filled by the news work.
    void FetchNewsAtStart();

    QTimer tmrStartup;
    int FRunCount = 0;
};
