// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

/// What one fetch brought back. Ok only for a complete 2xx answer within the size cap.
struct TFetchResult {
    bool Ok = false;
    long Status = 0;   ///< the HTTP status of the last answer, 0 when none came
    std::string Text;  ///< the body as it came (empty unless Ok)
    std::string Error; ///< why it failed, in English, for the log; empty when Ok
    /// The body of an answer whose status was not 2xx (within the cap), for the one caller
    /// that reads it: a security product's block page may come with an error status.
    std::string ErrorBody;
};

/// The protocols a redirect from Url may go to, for CURLOPT_REDIR_PROTOCOLS_STR: "https"
/// when Url is https, so an answer asked for securely never comes over plain http.
const char* RedirectProtocols(std::string_view Url);

/// The one HTTP routine the online services share: a GET of Url, blocking, so it belongs on
/// a worker (TFetchRun). Only http and https are spoken, redirects included; certificates
/// are checked; a redirect from an https address goes to https only; a proxy comes from the
/// environment as libcurl reads it (http_proxy, https_proxy, all_proxy, no_proxy); a body larger
/// than MaxBytes is refused. An empty Url sends nothing. Stop, when given, ends the transfer soon
/// after it turns true.
TFetchResult FetchUrlText(const std::string& Url, std::chrono::milliseconds Timeout,
                          std::size_t MaxBytes = 1024 * 1024,
                          const std::atomic<bool>* Stop = nullptr);
