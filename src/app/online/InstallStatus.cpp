// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/online/InstallStatus.h"

#include "app/online/HttpPost.h"
#include "config/AppConfig.h"
#include "platform/OrliRegistry.h"

#include <QUuid>
#include <chrono>
#include <thread>

namespace {

std::string ClassKey(const std::string& KeyGuid) {
    return "CLSID\\" + KeyGuid;
}

} // namespace

std::string NewSetupGuid() {
    return QUuid::createUuid().toString(QUuid::WithBraces).toUpper().toStdString();
}

std::string GetSetupGuid(const std::string& KeyGuid, const std::string& ValueName) {
    std::string text;
    if (RegReadText(HKEY_CLASSES_ROOT, ClassKey(KeyGuid), ValueName, true, text) && !text.empty())
        return text;
    text = NewSetupGuid();
    TOrliRegistry registry(RegAccessFor(ClassKey(KeyGuid), false, true));
    registry.SetRootKey(HKEY_CLASSES_ROOT);
    if (registry.OpenKey(ClassKey(KeyGuid), true)) {
        registry.WriteString(ValueName, text);
        registry.CloseKey();
    }
    return text;
}

std::string AppVersionText(const TAppInfo& Info) {
    return std::to_string(Info.Major) + "." + std::to_string(Info.Minor) + "." +
           std::to_string(Info.Release) + "." + std::to_string(Info.Build);
}

std::string InstallReportUrl(const std::string& Base) {
    return Base.empty() ? std::string()
                        : Base + "/install_statistics/index.php?p=install_statistics";
}

TFetchResult SendSetupStatus(const std::string& Base, int ProductNumber, const std::string& Version,
                             const std::string& UserGuid) {
    return PostForm(InstallReportUrl(Base),
                    {{"product_ver", Version},
                     {"product_id", std::to_string(ProductNumber)},
                     {"gu_id", UserGuid}},
                    std::chrono::seconds(5));
}

void PostSetupStatus(const std::string& Base, int ProductNumber, const std::string& Version,
                     const std::string& UserGuid) {
    if (Base.empty())
        return;
    try {
        // Never waited for: the report may still be on its way when the program ends, and
        // its outcome is never shown.
        std::thread([=] { SendSetupStatus(Base, ProductNumber, Version, UserGuid); }).detach();
    } catch (const std::system_error&) {
    }
}

void RunInstallCheck(TAppConfig& Config,
                     const std::function<void(const std::string&, const std::string&)>& Report) {
    Config.SetupGUID = GetSetupGuid(SetupGuidKey, SetupGuidValue);
    const std::string version = AppVersionText(Config.AppInfo);
    if (version != Config.SetupVer) {
        if (Report)
            Report(version, Config.SetupGUID);
        Config.SetupVer = version;
    }
}

void InstallStatusCheck(TAppConfig& Config) {
    const std::string base = Config.Services.InstallReport;
    RunInstallCheck(Config, [&base](const std::string& Version, const std::string& Guid) {
        PostSetupStatus(base, InstallReportProductId, Version, Guid);
    });
}
