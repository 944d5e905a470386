// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/online/CurlTransfer.h"

#include <mutex>

namespace {

// libcurl's global set-up is not safe to race with a first transfer on another thread.
void InitCurlOnce() {
    static std::once_flag once;
    // curl_global_init runs once per process, from whichever thread gets here first; other callers
    // wait in call_once until it has finished.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

CURL* NewHandle() {
    InitCurlOnce();
    return curl_easy_init();
}

} // namespace

TCurlTransfer::TCurlTransfer(const std::string& Url, std::chrono::milliseconds Timeout,
                             std::size_t MaxBytes, const std::atomic<bool>* Stop)
    : FHandle(NewHandle()), FMaxBytes(MaxBytes), FStop(Stop) {
    CURL* handle = FHandle.get();
    // With no handle every option is skipped; Perform checks FHandle first and returns a failure
    // without touching libcurl.
    if (!handle)
        return;
    curl_easy_setopt(handle, CURLOPT_URL, Url.c_str());
    // Worker threads must not meet the signal libcurl would use for its timeouts.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(Timeout.count()));
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, WriteBody);
    // libcurl keeps this as the callbacks' user pointer until Perform returns; copying is deleted,
    // so the pointer cannot be left on a copy.
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, this);
    // libcurl makes progress calls only with NOPROGRESS off; without this line Stop would never be
    // checked.
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, Progress);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, this);
}

TFetchResult TCurlTransfer::Failure(std::string Error, long Status) {
    TFetchResult result;
    result.Status = Status;
    result.Error = std::move(Error);
    return result;
}

std::size_t TCurlTransfer::WriteBody(char* Data, std::size_t Size, std::size_t Count, void* User) {
    auto* transfer = static_cast<TCurlTransfer*>(User);
    const std::size_t bytes = Size * Count;
    // Compared against the room left, not FBody.size() + bytes, so nothing can overflow; FBody
    // never exceeds FMaxBytes, so the subtraction cannot wrap. Example: cap 1024, 1000 held, a
    // chunk of 30 gives 30 > 24 and is refused.
    if (bytes > transfer->FMaxBytes - transfer->FBody.size()) {
        transfer->FTooLarge = true;
        return 0; // aborts the transfer
    }
    transfer->FBody.append(Data, bytes);
    return bytes;
}

int TCurlTransfer::Progress(void* User, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto* transfer = static_cast<const TCurlTransfer*>(User);
    return transfer->FStop && transfer->FStop->load() ? 1 : 0;
}

TFetchResult TCurlTransfer::Perform() {
    if (!FHandle)
        return Failure("The HTTP library could not start");
    const CURLcode code = curl_easy_perform(FHandle.get());
    long status = 0;
    // Read even after a failed perform, so a failure still carries the last answer's status, or 0.
    curl_easy_getinfo(FHandle.get(), CURLINFO_RESPONSE_CODE, &status);
    // Checked before the general error: a refused chunk makes libcurl report a write error, and
    // FTooLarge turns that into the size message.
    if (FTooLarge || code == CURLE_FILESIZE_EXCEEDED)
        return Failure("The answer is larger than " + std::to_string(FMaxBytes) + " bytes", status);
    if (code != CURLE_OK)
        return Failure(curl_easy_strerror(code), status);
    if (status < 200 || status > 299) {
        TFetchResult failure = Failure("HTTP status " + std::to_string(status), status);
        failure.ErrorBody = std::move(FBody);
        return failure;
    }
    TFetchResult result;
    result.Ok = true;
    result.Status = status;
    result.Text = std::move(FBody);
    return result;
}
