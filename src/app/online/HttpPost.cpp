// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/online/HttpPost.h"

#include <QMimeDatabase>
#include <QString>
#include <curl/curl.h>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct TCurlDeleter {
    void operator()(CURL* Handle) const { curl_easy_cleanup(Handle); }
};
struct TMimeDeleter {
    void operator()(curl_mime* Mime) const { curl_mime_free(Mime); }
};
struct TListDeleter {
    void operator()(curl_slist* List) const { curl_slist_free_all(List); }
};

struct TAnswer {
    std::string Body;
    std::size_t MaxBytes = 0;
    bool TooLarge = false;
    const std::atomic<bool>* Stop = nullptr;
};

std::size_t WriteBody(char* Data, std::size_t Size, std::size_t Count, void* User) {
    auto* answer = static_cast<TAnswer*>(User);
    const std::size_t bytes = Size * Count;
    if (bytes > answer->MaxBytes - answer->Body.size()) {
        answer->TooLarge = true;
        return 0;
    }
    answer->Body.append(Data, bytes);
    return bytes;
}

int Progress(void* User, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto* answer = static_cast<const TAnswer*>(User);
    return answer->Stop && answer->Stop->load() ? 1 : 0;
}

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

void SetCommonOptions(CURL* Handle, const std::string& Url, std::chrono::milliseconds Timeout,
                      TAnswer& Answer, curl_slist* Headers) {
    curl_easy_setopt(Handle, CURLOPT_URL, Url.c_str());
    curl_easy_setopt(Handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(Handle, CURLOPT_PROTOCOLS_STR, "http,https");
    // A POST is never repeated somewhere else: no redirects.
    curl_easy_setopt(Handle, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(Handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(Handle, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(Handle, CURLOPT_TIMEOUT_MS, static_cast<long>(Timeout.count()));
    curl_easy_setopt(Handle, CURLOPT_WRITEFUNCTION, WriteBody);
    curl_easy_setopt(Handle, CURLOPT_WRITEDATA, &Answer);
    curl_easy_setopt(Handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(Handle, CURLOPT_XFERINFOFUNCTION, Progress);
    curl_easy_setopt(Handle, CURLOPT_XFERINFODATA, &Answer);
    // Without it libcurl waits a second for a "100 Continue" that simple servers never send.
    curl_easy_setopt(Handle, CURLOPT_HTTPHEADER, Headers);
}

TFetchResult Perform(CURL* Handle, TAnswer& Answer) {
    const CURLcode code = curl_easy_perform(Handle);
    long status = 0;
    curl_easy_getinfo(Handle, CURLINFO_RESPONSE_CODE, &status);
    if (Answer.TooLarge)
        return Failure("The answer is too large", status);
    if (code != CURLE_OK)
        return Failure(curl_easy_strerror(code), status);
    if (status < 200 || status > 299)
        return Failure("HTTP status " + std::to_string(status), status);
    TFetchResult result;
    result.Ok = true;
    result.Status = status;
    result.Text = std::move(Answer.Body);
    return result;
}

struct TFileReader {
    int Fd = -1;
    curl_off_t Size = 0;
    curl_off_t Offset = 0;
};

std::size_t ReadFilePart(char* Buffer, std::size_t Size, std::size_t Count, void* User) {
    auto* reader = static_cast<TFileReader*>(User);
    const curl_off_t left = reader->Size - reader->Offset;
    const std::size_t wanted =
        std::min<std::size_t>(Size * Count, static_cast<std::size_t>(left < 0 ? 0 : left));
    if (wanted == 0)
        return 0;
    const ssize_t got = ::pread(reader->Fd, Buffer, wanted, reader->Offset);
    if (got <= 0)
        return CURL_READFUNC_ABORT; // the file shrank: the upload fails rather than lie
    reader->Offset += got;
    return static_cast<std::size_t>(got);
}

int SeekFilePart(void* User, curl_off_t Offset, int Origin) {
    auto* reader = static_cast<TFileReader*>(User);
    if (Origin != SEEK_SET || Offset < 0 || Offset > reader->Size)
        return CURL_SEEKFUNC_FAIL;
    reader->Offset = Offset;
    return CURL_SEEKFUNC_OK;
}

} // namespace

TFetchResult PostForm(const std::string& Url,
                      const std::vector<std::pair<std::string, std::string>>& Fields,
                      std::chrono::milliseconds Timeout, std::size_t MaxBytes,
                      const std::atomic<bool>* Stop) {
    if (Url.empty())
        return Failure("No address");
    InitCurlOnce();
    const std::unique_ptr<CURL, TCurlDeleter> curl(curl_easy_init());
    if (!curl)
        return Failure("The HTTP library could not start");
    std::string body;
    for (const auto& [name, value] : Fields) {
        char* encodedName =
            curl_easy_escape(curl.get(), name.data(), static_cast<int>(name.size()));
        char* encodedValue =
            curl_easy_escape(curl.get(), value.data(), static_cast<int>(value.size()));
        if (!body.empty())
            body += '&';
        body += std::string(encodedName ? encodedName : "") + "=" +
                std::string(encodedValue ? encodedValue : "");
        curl_free(encodedName);
        curl_free(encodedValue);
    }
    const std::unique_ptr<curl_slist, TListDeleter> headers(curl_slist_append(
        curl_slist_append(nullptr, "Expect:"), "Content-Type: application/x-www-form-urlencoded"));
    TAnswer answer;
    answer.MaxBytes = MaxBytes;
    answer.Stop = Stop;
    SetCommonOptions(curl.get(), Url, Timeout, answer, headers.get());
    curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    return Perform(curl.get(), answer);
}

TUploadFile::TUploadFile(const std::string& Path) {
    const std::size_t slash = Path.find_last_of('/');
    FName = slash == std::string::npos ? Path : Path.substr(slash + 1);
    FFd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    struct stat info {};
    if (FFd >= 0 && (::fstat(FFd, &info) != 0 || !S_ISREG(info.st_mode))) {
        ::close(FFd);
        FFd = -1;
    }
    if (FFd >= 0)
        FSize = info.st_size;
}

TUploadFile::~TUploadFile() {
    if (FFd >= 0)
        ::close(FFd);
}

TUploadFile::TUploadFile(TUploadFile&& Other) noexcept
    : FFd(std::exchange(Other.FFd, -1)), FSize(Other.FSize), FName(std::move(Other.FName)) {}

TUploadFile& TUploadFile::operator=(TUploadFile&& Other) noexcept {
    if (this != &Other) {
        if (FFd >= 0)
            ::close(FFd);
        FFd = std::exchange(Other.FFd, -1);
        FSize = Other.FSize;
        FName = std::move(Other.FName);
    }
    return *this;
}

std::string TUploadFile::Extension() const {
    const std::size_t dot = FName.find_last_of('.');
    return dot == std::string::npos ? std::string() : FName.substr(dot);
}

std::string TUploadFile::ContentType() const {
    const QMimeType type = QMimeDatabase().mimeTypeForFile(QString::fromStdString(FName),
                                                           QMimeDatabase::MatchExtension);
    return type.isValid() && !type.isDefault() ? type.name().toStdString()
                                               : "application/octet-stream";
}

TFetchResult PostFile(const std::string& Url, const std::string& PartName, const TUploadFile& File,
                      std::chrono::milliseconds Timeout, std::size_t MaxBytes,
                      const std::atomic<bool>* Stop) {
    if (Url.empty())
        return Failure("No address");
    if (!File.Valid())
        return Failure("The file cannot be read");
    InitCurlOnce();
    const std::unique_ptr<CURL, TCurlDeleter> curl(curl_easy_init());
    if (!curl)
        return Failure("The HTTP library could not start");
    const std::unique_ptr<curl_mime, TMimeDeleter> mime(curl_mime_init(curl.get()));
    curl_mimepart* part = curl_mime_addpart(mime.get());
    TFileReader reader{File.Fd(), static_cast<curl_off_t>(File.Size()), 0};
    curl_mime_name(part, PartName.c_str());
    curl_mime_filename(part, File.Name().c_str());
    curl_mime_type(part, File.ContentType().c_str());
    curl_mime_data_cb(part, reader.Size, ReadFilePart, SeekFilePart, nullptr, &reader);
    const std::unique_ptr<curl_slist, TListDeleter> headers(curl_slist_append(nullptr, "Expect:"));
    TAnswer answer;
    answer.MaxBytes = MaxBytes;
    answer.Stop = Stop;
    SetCommonOptions(curl.get(), Url, Timeout, answer, headers.get());
    curl_easy_setopt(curl.get(), CURLOPT_MIMEPOST, mime.get());
    return Perform(curl.get(), answer);
}
