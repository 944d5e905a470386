// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/online/FetchUrlText.h"

#include <atomic>
#include <functional>
#include <string>

struct TAppConfig;

/// The installation's identifier lives in the registry store under this key and value.
inline constexpr const char* SetupGuidKey = "{2EE5AA70-6F96-4A23-B045-20AC8D3C3E35}";
inline constexpr const char* SetupGuidValue = "TRK";
/// The product's number in the install report.
inline constexpr int InstallReportProductId = 35;

/// A new identifier in the registry form: braces, upper-case hex digits 8-4-4-4-12.
std::string NewSetupGuid();
/// The identifier under HKEY_CLASSES_ROOT "CLSID\KeyGuid", value ValueName, in the user's
/// registry store; a new one is made and stored when there is none (when it cannot be
/// stored, the next start makes another).
std::string GetSetupGuid(const std::string& KeyGuid, const std::string& ValueName);

/// The install report's address under Base; empty when Base is.
std::string InstallReportUrl(const std::string& Base);
/// Sends the report (product_ver, product_id, gu_id, form-encoded, in this order) and waits
/// for its end; the answer is not looked at. Stop ends it early.
TFetchResult SendSetupStatus(const std::string& Base, int ProductNumber, const std::string& Version,
                             const std::string& UserGuid, const std::atomic<bool>* Stop = nullptr);
/// The same in the background, on a worker owned by the application object, which stops and
/// joins it when it goes; nothing when Base is empty or there is no application object.
void PostSetupStatus(const std::string& Base, int ProductNumber, const std::string& Version,
                     const std::string& UserGuid);

/// What ends the loading of the configuration: SetupGUID from the registry store, and on the
/// first start of each version Report(version, identifier) and SetupVer := that version.
/// Report is called whether or not a report address is configured; see InstallStatusCheck.
void RunInstallCheck(
    TAppConfig& Config,
    const std::function<void(const std::string& Version, const std::string& Guid)>& Report);
/// RunInstallCheck with the real report, sent only when [Services] InstallReportUrl is set.
/// Handed to SetInstallCheck at start-up.
void InstallStatusCheck(TAppConfig& Config);
