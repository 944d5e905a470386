// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/online/FetchUrlText.h"

#include <algorithm>
#include <curl/curl.h>
#include <memory>
#include <mutex>

namespace {

struct TCurlDeleter {
    void operator()(CURL* Handle) const { curl_easy_cleanup(Handle); }
};

struct TTransfer {
    std::string Body;
    std::size_t MaxBytes = 0;
    bool TooLarge = false;
    const std::atomic<bool>* Stop = nullptr;
};

std::size_t WriteBody(char* Data, std::size_t Size, std::size_t Count, void* User) {
    auto* transfer = static_cast<TTransfer*>(User);
    const std::size_t bytes = Size * Count;
    if (bytes > transfer->MaxBytes - transfer->Body.size()) {
        transfer->TooLarge = true;
        return 0; // aborts the transfer
    }
    transfer->Body.append(Data, bytes);
    return bytes;
}

int Progress(void* User, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto* transfer = static_cast<const TTransfer*>(User);
    return transfer->Stop && transfer->Stop->load() ? 1 : 0;
}

// libcurl's global set-up is not safe to race with a first transfer on another thread.
void InitCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

TFetchResult Failure(std::string Error, long Status = 0) {
    TFetchResult result;
    result.Status = Status;
    result.Error = std::move(Error);
    return result;
}

} // namespace

const char* RedirectProtocols(std::string_view Url) {
    constexpr std::string_view secure = "https://";
    const bool https = Url.size() >= secure.size() &&
                       std::equal(secure.begin(), secure.end(), Url.begin(), [](char a, char b) {
                           return a == (b >= 'A' && b <= 'Z' ? char(b - 'A' + 'a') : b);
                       });
    return https ? "https" : "http,https";
}

TFetchResult FetchUrlText(const std::string& Url, std::chrono::milliseconds Timeout,
                          std::size_t MaxBytes, const std::atomic<bool>* Stop) {
    if (Url.empty())
        return Failure("No address");
    InitCurlOnce();
    const std::unique_ptr<CURL, TCurlDeleter> curl(curl_easy_init());
    if (!curl)
        return Failure("The HTTP library could not start");
    TTransfer transfer;
    transfer.MaxBytes = MaxBytes;
    transfer.Stop = Stop;
    CURL* handle = curl.get();
    curl_easy_setopt(handle, CURLOPT_URL, Url.c_str());
    // Worker threads must not meet the signal libcurl would use for its timeouts.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    // An answer asked for over https stays on https: a redirect must not hand it to plain
    // http, where anyone on the way could write it.
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, RedirectProtocols(Url));
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(Timeout.count()));
    curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(MaxBytes));
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, WriteBody);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, Progress);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &transfer);

    const CURLcode code = curl_easy_perform(handle);
    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    if (transfer.TooLarge || code == CURLE_FILESIZE_EXCEEDED)
        return Failure("The answer is larger than " + std::to_string(MaxBytes) + " bytes", status);
    if (code != CURLE_OK)
        return Failure(curl_easy_strerror(code), status);
    if (status < 200 || status > 299) {
        TFetchResult failure = Failure("HTTP status " + std::to_string(status), status);
        failure.ErrorBody = std::move(transfer.Body);
        return failure;
    }
    TFetchResult result;
    result.Ok = true;
    result.Status = status;
    result.Text = std::move(transfer.Body);
    return result;
}
