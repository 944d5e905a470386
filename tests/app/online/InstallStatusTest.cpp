// SPDX-License-Identifier: GPL-3.0-or-later
// The install status report: the identifier kept in the registry store, the report's form
// fields as the statistics service (a local server) receives them, once per version, and
// nothing at all while no address is configured.
#include "app/online/InstallStatus.h"

#include "../../common/TempFolder.h"
#include "../EventLoop.h"
#include "LocalHttpServer.h"
#include "config/AppConfig.h"
#include "platform/OrliRegistry.h"

#include <QCoreApplication>
#include <cstdlib>
#include <gtest/gtest.h>
#include <regex>

namespace {

// The path and query the report is posted to; the local server answers only this one.
constexpr const char* kReportPath = "/install_statistics/index.php?p=install_statistics";

class InstallStatus : public testing::Test {
protected:
    // Each test gets a registry store of its own in a fresh temporary folder, set as the default
    // so the code under test reads and writes there.
    InstallStatus() {
        ::setenv("no_proxy", "127.0.0.1", 1);
        TRegistryStore::SetDefault(std::make_shared<TRegistryStore>(Folder / "Registry.json"));
    }
    // Clears the default store; the destructor body runs before the Folder member is removed, so
    // no later test can reach this deleted folder through the default.
    ~InstallStatus() override { TRegistryStore::SetDefault(nullptr); }

    std::string StoredGuid() {
        std::string text;
        RegReadText(HKEY_CLASSES_ROOT, std::string("CLSID\\") + SetupGuidKey, SetupGuidValue, true,
                    text);
        return text;
    }

    TTempFolder Folder;
};

// The first call makes an uppercase braced identifier and stores it, the second returns the stored
// one, and NewSetupGuid makes a different one.
TEST_F(InstallStatus, TheIdentifierIsMadeOnceAndKept) {
    const std::string first = GetSetupGuid(SetupGuidKey, SetupGuidValue);
    EXPECT_TRUE(std::regex_match(
        first, std::regex(R"(\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\})")))
        << first;
    EXPECT_EQ(StoredGuid(), first);
    EXPECT_EQ(GetSetupGuid(SetupGuidKey, SetupGuidValue), first);
    EXPECT_NE(NewSetupGuid(), first);
}

// A value already in the store is returned as it stands, even one not shaped like an identifier.
TEST_F(InstallStatus, AStoredIdentifierIsUsedUnchanged) {
    TOrliRegistry registry;
    registry.SetRootKey(HKEY_CLASSES_ROOT);
    ASSERT_TRUE(registry.OpenKey(std::string("CLSID\\") + SetupGuidKey, true));
    ASSERT_TRUE(registry.WriteString(SetupGuidValue, "{KEPT}"));
    registry.CloseKey();
    EXPECT_EQ(GetSetupGuid(SetupGuidKey, SetupGuidValue), "{KEPT}");
}

// RunInstallCheck reports only when the version differs from SetupVer, then records the new
// version; an upgrade reports again with the same identifier.
TEST_F(InstallStatus, OneReportPerVersionWithTheSameIdentifier) {
    TAppConfig config;
    config.AppInfo = {1, 3, 9, 53};
    std::vector<std::pair<std::string, std::string>> reports;
    // The callback only records its arguments, so nothing is sent over the network here.
    const auto report = [&](const std::string& Version, const std::string& Guid) {
        reports.emplace_back(Version, Guid);
    };
    RunInstallCheck(config, report); // the very first start
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].first, "1.3.9.53");
    EXPECT_EQ(reports[0].second, config.SetupGUID);
    EXPECT_EQ(config.SetupVer, "1.3.9.53");

    RunInstallCheck(config, report); // the same version again
    EXPECT_EQ(reports.size(), 1u);

    config.AppInfo.Build = 54; // an upgrade
    RunInstallCheck(config, report);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[1], std::make_pair(std::string("1.3.9.54"), reports[0].second));
    EXPECT_EQ(config.SetupVer, "1.3.9.54");
}

// The body must list product_ver, product_id and gu_id in this order, form-encoded, so the braces
// become %7B and %7D; InstallReportProductId is expected to be sent as 35.
TEST_F(InstallStatus, TheServiceReceivesTheThreeFieldsInOrder) {
    TLocalHttpServer server({{kReportPath, TLocalHttpServer::Reply("200 OK", "ignored")}});
    const TFetchResult result =
        SendSetupStatus(server.Url(""), InstallReportProductId, "1.3.9.53", "{0A1B-2C}");
    EXPECT_TRUE(result.Ok) << result.Error;
    const std::vector<std::string> received = server.Received();
    ASSERT_EQ(received.size(), 1u);
    const std::string& request = received.front();
    EXPECT_EQ(request.rfind(std::string("POST ") + kReportPath + " HTTP/1.1\r\n", 0), 0u);
    EXPECT_NE(request.find("\r\nContent-Type: application/x-www-form-urlencoded\r\n"),
              std::string::npos);
    // The body starts after the blank line closing the headers; Received holds it because the
    // server reads as many bytes as Content-Length announces.
    const std::string body = request.substr(request.find("\r\n\r\n") + 4);
    EXPECT_EQ(body, "product_ver=1.3.9.53&product_id=35&gu_id=%7B0A1B-2C%7D");
}

// Without an address the check only records the version; with one it also posts the report from a
// worker.
TEST_F(InstallStatus, TheStartCheckReportsOnlyWhenAnAddressIsSet) {
    TLocalHttpServer server({{kReportPath, TLocalHttpServer::Reply("200 OK", "")}});
    TAppConfig config;
    config.AppInfo = {2, 0, 0, 1};
    InstallStatusCheck(config); // no address: nothing sent, the version still recorded
    EXPECT_EQ(config.SetupVer, "2.0.0.1");

    config.AppInfo.Build = 2;
    config.Services.InstallReport = server.Url("");
    // Counting the application object's children shows the worker being added and, once the report
    // is sent, removed.
    const auto owners = [] { return QCoreApplication::instance()->children().size(); };
    const qsizetype ownersBefore = owners();
    InstallStatusCheck(config);
    EXPECT_EQ(config.SetupVer, "2.0.0.2");
    // The report runs on a worker the application object owns, which goes when it is done.
    EXPECT_EQ(owners(), ownersBefore + 1);
    ASSERT_TRUE(ProcessUntil([&] { return !server.Received().empty(); }));
    EXPECT_TRUE(ProcessUntil([&] { return owners() == ownersBefore; }));
    const std::string request = server.Received().front();
    EXPECT_NE(request.find("product_ver=2.0.0.2&product_id=35&gu_id="), std::string::npos);
    EXPECT_EQ(server.Received().size(), 1u); // the first check sent nothing
}

} // namespace
