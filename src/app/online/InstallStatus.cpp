// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/online/InstallStatus.h"

#include "app/WorkerThread.h"
#include "app/online/HttpPost.h"
#include "config/AppConfig.h"
#include "platform/OrliRegistry.h"

#include <QCoreApplication>
#include <QUuid>
#include <chrono>

namespace {

std::string ClassKey(const std::string& KeyGuid) {
    return "CLSID\\" + KeyGuid;
}

// Owns the report's worker: it goes when the report is done, or with its parent.
class TInstallReportRun final : public QObject {
public:
    explicit TInstallReportRun(QObject* Parent) : QObject(Parent) {}
    // The worker's lambdas use FStop and this, so it is joined before the object goes, whether the
    // report ended or the parent is being destroyed.
    ~TInstallReportRun() override { FWorker.Join(); }

    void Start(std::function<void(const std::atomic<bool>&)> Body) {
        // Body gets a reference to FStop; the stop lambda sets it, and the finish lambda schedules
        // deletion of this run once the worker has ended.
        FWorker = TWorkerThread(
            this, [this, Body = std::move(Body)] { Body(FStop); }, [this] { FStop.store(true); },
            [this] { deleteLater(); });
    }

private:
    std::atomic<bool> FStop{false};
    TWorkerThread FWorker;
};

} // namespace

std::string NewSetupGuid() {
    return QUuid::createUuid().toString(QUuid::WithBraces).toUpper().toStdString();
}

std::string GetSetupGuid(const std::string& KeyGuid, const std::string& ValueName) {
    std::string text;
    // An empty stored value counts as none and is replaced.
    if (RegReadText(HKEY_CLASSES_ROOT, ClassKey(KeyGuid), ValueName, true, text) && !text.empty())
        return text;
    text = NewSetupGuid();
    TOrliRegistry registry(RegAccessFor(ClassKey(KeyGuid), false, true));
    registry.SetRootKey(HKEY_CLASSES_ROOT);
    // When the key cannot be opened, the new identifier is still returned for this run, only not
    // kept.
    if (registry.OpenKey(ClassKey(KeyGuid), true)) {
        registry.WriteString(ValueName, text);
        registry.CloseKey();
    }
    return text;
}

std::string InstallReportUrl(const std::string& Base) {
    return Base.empty() ? std::string()
                        : Base + "/install_statistics/index.php?p=install_statistics";
}

TFetchResult SendSetupStatus(const std::string& Base, int ProductNumber, const std::string& Version,
                             const std::string& UserGuid, const std::atomic<bool>* Stop) {
    // Five seconds and 64 KiB at most; the fields go out in the order listed.
    return PostForm(InstallReportUrl(Base),
                    {{"product_ver", Version},
                     {"product_id", std::to_string(ProductNumber)},
                     {"gu_id", UserGuid}},
                    std::chrono::seconds(5), 64 * 1024, Stop);
}

void PostSetupStatus(const std::string& Base, int ProductNumber, const std::string& Version,
                     const std::string& UserGuid) {
    QObject* application = QCoreApplication::instance();
    // Without an application object there is no parent to stop the worker at exit, so nothing is
    // sent.
    if (Base.empty() || !application)
        return;
    // The report's outcome is never shown; the run only has to end with the program, which
    // stops it at the latest when the application object goes.
    auto* run = new TInstallReportRun(application);
    // [=] copies the strings into the worker's closure, so the caller's arguments may go as soon
    // as this returns.
    run->Start([=](const std::atomic<bool>& Stop) {
        SendSetupStatus(Base, ProductNumber, Version, UserGuid, &Stop);
    });
}

void RunInstallCheck(TAppConfig& Config,
                     const std::function<void(const std::string&, const std::string&)>& Report) {
    Config.SetupGUID = GetSetupGuid(SetupGuidKey, SetupGuidValue);
    const std::string version = AppVersionText(Config.AppInfo);
    // Only a version other than the stored SetupVer reports; SetupVer is updated even when Report
    // is empty, so a second check with the same config reports nothing.
    if (version != Config.SetupVer) {
        if (Report)
            Report(version, Config.SetupGUID);
        Config.SetupVer = version;
    }
}

void InstallStatusCheck(TAppConfig& Config) {
    const std::string base = Config.Services.InstallReport;
    // base is captured by reference, which holds because RunInstallCheck calls Report before it
    // returns.
    RunInstallCheck(Config, [&base](const std::string& Version, const std::string& Guid) {
        PostSetupStatus(base, InstallReportProductId, Version, Guid);
    });
}
