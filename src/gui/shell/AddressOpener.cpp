// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/shell/AddressOpener.h"

#include "platform/SystemHelpers.h"

#include <QUrl>

namespace {

// A function-local static, so the override exists before its first use from any file; an empty
// function means the desktop's handler is used.
std::function<bool(const std::string&)>& Opener() {
    static std::function<bool(const std::string&)> opener;
    return opener;
}

} // namespace

// An empty address is refused before anything is called. A set opener replaces OpenUrl completely,
// and its result is returned as this call's result.
bool OpenAddress(const std::string& Address) {
    if (Address.empty())
        return false;
    if (Opener())
        return Opener()(Address);
    return OpenUrl(Address);
}

void SetAddressOpener(std::function<bool(const std::string& Address)> Opener_) {
    Opener() = std::move(Opener_);
}

bool IsWebAddress(const std::string& Address) {
    const QUrl url(QString::fromStdString(Address), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

std::string ContactAddress(const std::string& Configured) {
    if (Configured.empty() || Configured.find(':') != std::string::npos ||
        Configured.find('@') == std::string::npos)
        return Configured;
    return "mailto:" + Configured;
}
