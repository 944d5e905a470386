// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/online/HttpPost.h"

#include "app/online/CurlTransfer.h"

#include <QMimeDatabase>
#include <QString>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Without it libcurl waits a second for a "100 Continue" that simple servers never send.
curl_slist* NoContinue() {
    // Appending "Expect:" with no value makes libcurl leave that header out; the caller owns the
    // list and frees it.
    return curl_slist_append(nullptr, "Expect:");
}

void SetPostOptions(CURL* Handle, curl_slist* Headers) {
    // A POST is never repeated somewhere else: no redirects.
    curl_easy_setopt(Handle, CURLOPT_FOLLOWLOCATION, 0L);
    // libcurl keeps this pointer, not a copy of the list, so both callers hold the list in a
    // unique_ptr until Perform has returned.
    curl_easy_setopt(Handle, CURLOPT_HTTPHEADER, Headers);
}

struct TMimeDeleter {
    void operator()(curl_mime* Mime) const { curl_mime_free(Mime); }
};
struct TListDeleter {
    void operator()(curl_slist* List) const { curl_slist_free_all(List); }
};

struct TFileReader {
    int Fd = -1;
    curl_off_t Size = 0;
    // Offset is the next byte to send; Size is the size checked at open, the most that is ever
    // sent.
    curl_off_t Offset = 0;
};

std::size_t ReadFilePart(char* Buffer, std::size_t Size, std::size_t Count, void* User) {
    auto* reader = static_cast<TFileReader*>(User);
    const curl_off_t left = reader->Size - reader->Offset;
    const std::size_t wanted =
        std::min<std::size_t>(Size * Count, static_cast<std::size_t>(left < 0 ? 0 : left));
    if (wanted == 0)
        return 0;
    // pread reads at Offset without moving the descriptor's own position, so the TUploadFile's
    // descriptor is left as it was.
    const ssize_t got = ::pread(reader->Fd, Buffer, wanted, reader->Offset);
    if (got <= 0)
        return CURL_READFUNC_ABORT; // the file shrank: the upload fails rather than lie
    reader->Offset += got;
    return static_cast<std::size_t>(got);
}

int SeekFilePart(void* User, curl_off_t Offset, int Origin) {
    auto* reader = static_cast<TFileReader*>(User);
    // Only absolute seeks within the checked size succeed; libcurl seeks here when it has to send
    // the part again.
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
        return TCurlTransfer::Failure("No address");
    TCurlTransfer transfer(Url, Timeout, MaxBytes, Stop);
    CURL* curl = transfer.Handle();
    // Perform sees the null handle and returns its own failure, so this path reports like the
    // others.
    if (!curl)
        return transfer.Perform();
    std::string body;
    for (const auto& [name, value] : Fields) {
        char* encodedName = curl_easy_escape(curl, name.data(), static_cast<int>(name.size()));
        // Each name and value is percent-encoded: {"a b", "1&2"} becomes a%20b=1%262. A failed
        // escape yields null and is sent as an empty text.
        char* encodedValue = curl_easy_escape(curl, value.data(), static_cast<int>(value.size()));
        if (!body.empty())
            body += '&';
        body += std::string(encodedName ? encodedName : "") + "=" +
                std::string(encodedValue ? encodedValue : "");
        curl_free(encodedName);
        curl_free(encodedValue);
    }
    const std::unique_ptr<curl_slist, TListDeleter> headers(
        curl_slist_append(NoContinue(), "Content-Type: application/x-www-form-urlencoded"));
    SetPostOptions(curl, headers.get());
    // CURLOPT_POSTFIELDS keeps a pointer to body, not a copy, so body must stay unchanged until
    // Perform returns; the explicit size spares libcurl a strlen.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    return transfer.Perform();
}

TUploadFile::TUploadFile(const std::string& Path) {
    const std::size_t slash = Path.find_last_of('/');
    // "dir/a.png" gives "a.png"; a path without a slash is its own name.
    FName = slash == std::string::npos ? Path : Path.substr(slash + 1);
    FFd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    struct stat info {};
    // fstat looks at the opened descriptor rather than the path, so size and type belong to the
    // very file that is read. Anything but a regular file is closed and leaves the object invalid
    // with size 0.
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

// The source is left with -1, so only one object ever closes the descriptor.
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
    // Only the last dot counts: "a.tar.gz" gives ".gz", and ".profile" gives the whole name.
    return dot == std::string::npos ? std::string() : FName.substr(dot);
}

std::string TUploadFile::ContentType() const {
    // Only the name's extension is matched; the content is never read. An unknown or default type
    // gives "application/octet-stream".
    const QMimeType type = QMimeDatabase().mimeTypeForFile(QString::fromStdString(FName),
                                                           QMimeDatabase::MatchExtension);
    return type.isValid() && !type.isDefault() ? type.name().toStdString()
                                               : "application/octet-stream";
}

TFetchResult PostFile(const std::string& Url, const std::string& PartName, const TUploadFile& File,
                      std::chrono::milliseconds Timeout, std::size_t MaxBytes,
                      const std::atomic<bool>* Stop) {
    if (Url.empty())
        return TCurlTransfer::Failure("No address");
    if (!File.Valid())
        return TCurlTransfer::Failure("The file cannot be read");
    TCurlTransfer transfer(Url, Timeout, MaxBytes, Stop);
    CURL* curl = transfer.Handle();
    if (!curl)
        return transfer.Perform();
    const std::unique_ptr<curl_mime, TMimeDeleter> mime(curl_mime_init(curl));
    curl_mimepart* part = curl_mime_addpart(mime.get());
    // reader lives in this frame and the callbacks use it only during Perform, so no free callback
    // is passed to curl_mime_data_cb.
    TFileReader reader{File.Fd(), static_cast<curl_off_t>(File.Size()), 0};
    curl_mime_name(part, PartName.c_str());
    curl_mime_filename(part, File.Name().c_str());
    curl_mime_type(part, File.ContentType().c_str());
    // The part is declared as reader.Size bytes; ReadFilePart stops there and aborts if the file
    // has shrunk.
    curl_mime_data_cb(part, reader.Size, ReadFilePart, SeekFilePart, nullptr, &reader);
    const std::unique_ptr<curl_slist, TListDeleter> headers(NoContinue());
    SetPostOptions(curl, headers.get());
    curl_easy_setopt(curl, CURLOPT_MIMEPOST, mime.get());
    return transfer.Perform();
}
