// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/WorkerThread.h"

#include <QObject>
#include <atomic>
#include <chrono>
#include <string>
#include <vector>

/// What the update service answered. Each field keeps its value when the answer did not
/// reach it, so Build stays the running build unless a newer one is offered.
struct TUpdateAnswer {
    int Build = 0;                    ///< in: the running build; out: the newest build offered
    std::string DownloadUrl;          ///< where to get it, or the security-product marker
    std::string BlogUrl;              ///< the article about the release
    std::string InfoData;             ///< the saved answer file, else the raw answer
    std::vector<std::string> VerInfo; ///< release notes, one line each
};

/// The text a security product puts in the page it returns instead of the service's answer.
inline constexpr const char* SecurityProductMarker = "Malwarebytes";

/// Reads the service's Body into Answer: the body counts up to its first NUL; a body with
/// the security-product marker is not parsed; JSON is read leniently and a missing key stops
/// the reading there. When all keys were read, the body is saved to a new file in
/// TempFolder and InfoData names it.
void ReadUpdateAnswer(std::string Body, TUpdateAnswer& Answer, const std::string& TempFolder);

/// Writes Text with CR LF line ends to a new file of 8 random lower-case letters and ".ini"
/// in Folder, created exclusively with owner-only rights (never an existing file or a link
/// planted under that name). Its path, or empty when nothing was written.
std::string WriteAnswerFile(const std::string& Folder, const std::string& Text);

/// Whether the automatic check is due: AutoUpdate 0 daily, 1 weekly, 2 monthly, anything
/// else never; LastUpdate and Now in days.
bool UpdateCheckDue(int AutoUpdate, double LastUpdate, double Now);

/// The address the update service is asked: the configured service plus the product's
/// query, the regional one in the regional edition. Empty when no service is configured.
std::string UpdateRequestUrl(const std::string& Service, bool Regional);

/// One update check on a worker of its own: Start it, hear Finished on the owner's thread,
/// read Answer. Destroying it ends the transfer and waits for the worker. GUI thread.
class TCheckUpdate final : public QObject {
    Q_OBJECT
public:
    TCheckUpdate(int BuildNumber, std::string Url, std::string TempFolder,
                 std::chrono::milliseconds Timeout = std::chrono::seconds(30),
                 QObject* Parent = nullptr);
    ~TCheckUpdate() override;

    /// Starts the worker; once.
    void Start();
    bool Busy() const { return FBusy.load(); }
    /// Complete once Finished has come.
    const TUpdateAnswer& Answer() const { return FAnswer; }

signals:
    /// The worker has ended. A slot that destroys the check must be connected queued.
    void Finished();

private:
    std::string FCheckURL;
    std::string FTempFolder;
    std::chrono::milliseconds FTimeout;
    std::atomic<bool> FBusy{false};
    std::atomic<bool> FStop{false};
    TUpdateAnswer FAnswer;
    TWorkerThread FWorker;
};
