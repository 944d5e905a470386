// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/online/FetchUrlText.h"

#include "app/online/CurlTransfer.h"

#include <algorithm>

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
        return TCurlTransfer::Failure("No address");
    TCurlTransfer transfer(Url, Timeout, MaxBytes, Stop);
    if (CURL* handle = transfer.Handle()) {
        // An answer asked for over https stays on https: a redirect must not hand it to plain
        // http, where anyone on the way could write it.
        curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, RedirectProtocols(Url));
        curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 5L);
        curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(MaxBytes));
    }
    return transfer.Perform();
}
