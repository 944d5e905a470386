// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/online/CheckUpdate.h"

#include "app/online/AnswerJson.h"
#include "app/online/FetchUrlText.h"
#include "platform/UniqueFd.h"

#include <cerrno>
#include <fcntl.h>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using TJson = nlohmann::json;

// The service is lenient about types: a number may come as text, a flag as a boolean.
std::optional<int> NumberMember(const TJson& Object, const char* Key) {
    // Callers pass an object. A missing key gives nothing, true and false read as 1 and 0, and
    // text is accepted by AsInt when it holds a whole number.
    const auto found = Object.find(Key);
    if (found == Object.end())
        return std::nullopt;
    if (found->is_boolean())
        return found->get<bool>() ? 1 : 0;
    return answerjson::AsInt(*found, true);
}

// Splits on LF and drops one trailing CR per line: "a\r\nb" gives "a" and "b", and a final LF adds
// no empty line.
std::vector<std::string> Lines(const std::string& Text) {
    std::vector<std::string> lines;
    std::istringstream stream(Text);
    for (std::string line; std::getline(stream, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

} // namespace

std::string WriteAnswerFile(const std::string& Folder, const std::string& Text) {
    std::string crlf;
    crlf.reserve(Text.size() + Text.size() / 16);
    // Adds CR only before an LF not already preceded by one, so "a\nb\r\n" becomes "a\r\nb\r\n"
    // and existing CR LF pairs are not doubled.
    for (std::size_t i = 0; i < Text.size(); ++i) {
        if (Text[i] == '\n' && (i == 0 || Text[i - 1] != '\r'))
            crlf += '\r';
        crlf += Text[i];
    }
    std::string base = Folder;
    if (!base.empty() && base.back() != '/')
        base += '/';
    std::random_device seed;
    std::mt19937 random(seed());
    std::uniform_int_distribution<int> letter('a', 'z');
    // O_EXCL refuses a name that exists, a planted link included; a clash just draws again.
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name;
        for (int i = 0; i < 8; ++i)
            name += static_cast<char>(letter(random));
        const std::string path = base + name + ".ini";
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                              S_IRUSR | S_IWUSR);
        // Only a name clash draws again; any other open error gives up at once, as do 100 clashes
        // in a row.
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return {};
        }
        const bool ok = platform::WriteAll(fd, crlf);
        // A short write or a failed close removes the written file, so no partial answer file
        // remains under that name.
        if (::close(fd) != 0 || !ok) {
            ::unlink(path.c_str());
            return {};
        }
        return path;
    }
    return {};
}

void ReadUpdateAnswer(std::string Body, TUpdateAnswer& Answer, const std::string& TempFolder) {
    // Everything from the first NUL on is dropped before anything is read.
    const std::size_t nul = Body.find('\0');
    if (nul != std::string::npos)
        Body.resize(nul);
    // InfoData keeps the raw body unless a saved file later replaces it.
    Answer.InfoData = Body;
    if (Body.empty())
        return;
    if (Body.find(SecurityProductMarker) != std::string::npos) {
        Answer.DownloadUrl = SecurityProductMarker;
        return;
    }
    // Depth-limited, and a field of the wrong type reads as missing: the answer comes from
    // outside and is shown at every start.
    const std::optional<TJson> parsed = answerjson::Parse(Body);
    if (!parsed || !parsed->is_object())
        return;
    const TJson& json = *parsed;
    const std::optional<int> stopped = NumberMember(json, "stopped");
    if (!stopped)
        return;
    // Build is read, and required, only when stopped is 0; otherwise it stays the running build.
    if (*stopped == 0) {
        const std::optional<int> build = NumberMember(json, "build");
        if (!build)
            return;
        Answer.Build = *build;
    }
    // Each later key is required in turn; a missing one ends the reading with the earlier fields
    // already set.
    const std::optional<std::string> blogUrl = answerjson::StringMember(json, "blog_url");
    if (!blogUrl)
        return;
    Answer.BlogUrl = *blogUrl;
    const std::optional<std::string> url = answerjson::StringMember(json, "url");
    if (!url)
        return;
    Answer.DownloadUrl = *url;
    const std::optional<std::string> info = answerjson::StringMember(json, "update_info");
    if (!info)
        return;
    Answer.VerInfo = Lines(*info);
    if (::access(TempFolder.c_str(), F_OK) != 0) {
        Answer.InfoData = TempFolder;
        return;
    }
    // Saves the whole body, not only the fields read; if that fails, InfoData stays the raw body.
    const std::string saved = WriteAnswerFile(TempFolder, Body);
    if (!saved.empty())
        Answer.InfoData = saved;
}

bool UpdateCheckDue(int AutoUpdate, double LastUpdate, double Now) {
    // LastUpdate 100.0 and Now 106.5 give 6.5 days: due when daily, not when weekly. A Now before
    // LastUpdate is never due.
    const double days = Now - LastUpdate;
    switch (AutoUpdate) {
    case 0:
        return days >= 1;
    case 1:
        return days >= 7;
    case 2:
        return days >= 30;
    default:
        return false;
    }
}

std::string UpdateRequestUrl(const std::string& Service, bool Regional) {
    if (Service.empty())
        return {};
    std::string url = Service;
    // Trailing slashes are dropped so the appended path is joined with exactly one slash.
    while (!url.empty() && url.back() == '/')
        url.pop_back();
    return url + (Regional ? "/software_update/getinfo.php?upro_id=2"
                           : "/software_update/getinfo.php?p_id=2");
}

TCheckUpdate::TCheckUpdate(int BuildNumber, std::string Url, std::string TempFolder,
                           std::chrono::milliseconds Timeout, QObject* Parent)
    : QObject(Parent), FCheckURL(std::move(Url)), FTempFolder(std::move(TempFolder)),
      FTimeout(Timeout) {
    // The running build is stored up front, so an answer that offers none leaves it in place.
    FAnswer.Build = BuildNumber;
}

TCheckUpdate::~TCheckUpdate() {
    // Waits for the worker before the members it uses are destroyed.
    FWorker.Join();
}

void TCheckUpdate::Start() {
    // A second call while a worker is held does nothing.
    if (FWorker.Holding())
        return;
    // Busy reads true from here, before the worker runs; the finish callback clears it.
    FBusy.store(true);
    FWorker = TWorkerThread(
        this,
        [this] {
            // An empty address sends nothing: FetchUrlText refuses it before any connection.
            const TFetchResult result = FetchUrlText(FCheckURL, FTimeout, 1024 * 1024, &FStop);
            std::string body = result.Ok ? result.Text : std::string();
            // A block page served with an error status still says who blocked the check;
            // nothing else of a failed answer is read.
            if (!result.Ok && result.ErrorBody.find(SecurityProductMarker) != std::string::npos)
                body = SecurityProductMarker;
            // An empty body, from a failed fetch without the marker, leaves Answer with the
            // running build and an empty InfoData.
            ReadUpdateAnswer(std::move(body), FAnswer, FTempFolder);
        },
        [this] { FStop.store(true); },
        [this] {
            FBusy.store(false);
            emit Finished();
        });
}
