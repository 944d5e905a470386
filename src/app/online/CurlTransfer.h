// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/online/FetchUrlText.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <curl/curl.h>
#include <memory>
#include <string>

/// One libcurl transfer with the rules every request of the program keeps: http and https
/// only, certificates checked, no signals on worker threads, the proxy from the environment,
/// the answer capped, Stop obeyed. The GET and the POSTs set what is their own on Handle()
/// and then call Perform().
class TCurlTransfer final {
public:
    TCurlTransfer(const std::string& Url, std::chrono::milliseconds Timeout, std::size_t MaxBytes,
                  const std::atomic<bool>* Stop);
    TCurlTransfer(const TCurlTransfer&) = delete;
    TCurlTransfer& operator=(const TCurlTransfer&) = delete;

    /// Null when libcurl could not start a transfer.
    CURL* Handle() const { return FHandle.get(); }
    /// Runs the transfer: Ok only for a complete 2xx answer within the cap; the body of
    /// another status is kept in ErrorBody.
    TFetchResult Perform();

    /// A result that failed for Error.
    static TFetchResult Failure(std::string Error, long Status = 0);

private:
    struct TCurlDeleter {
        void operator()(CURL* Handle) const { curl_easy_cleanup(Handle); }
    };
    static std::size_t WriteBody(char* Data, std::size_t Size, std::size_t Count, void* User);
    static int Progress(void* User, curl_off_t, curl_off_t, curl_off_t, curl_off_t);

    std::unique_ptr<CURL, TCurlDeleter> FHandle;
    std::string FBody;
    std::size_t FMaxBytes;
    bool FTooLarge = false;
    const std::atomic<bool>* FStop;
};
