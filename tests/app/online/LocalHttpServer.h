// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <arpa/inet.h>
#include <atomic>
#include <cctype>
#include <map>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

/// A tiny HTTP server on 127.0.0.1 and a port of its own, for the online routine's tests: it
/// answers each request with the canned reply of its path (404 for others) and records the
/// request lines. A path mapped to an empty reply is held open without an answer until the
/// server stops. It listens before the constructor returns, so no client has to poll.
class TLocalHttpServer {
public:
    // Port 0 is left in the zeroed address so the system picks a free port, which getsockname
    // reads back; the serving thread starts only after listen, so a client may connect as soon as
    // the constructor returns, and any failing step throws.
    explicit TLocalHttpServer(std::map<std::string, std::string> Replies)
        : FReplies(std::move(Replies)) {
        FSocket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (FSocket < 0 || ::bind(FSocket, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(FSocket, 8) != 0 ||
            ::getsockname(FSocket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("no local server");
        FPort = ntohs(address.sin_port);
        FThread = std::thread([this] { Serve(); });
    }
    // Setting FStop makes every Readable loop return false within one 50 ms poll, so Serve ends
    // even while holding a stalled connection; the listening socket is closed only after join,
    // once the thread can no longer use it.
    ~TLocalHttpServer() {
        FStop.store(true);
        FThread.join();
        ::close(FSocket);
    }
    TLocalHttpServer(const TLocalHttpServer&) = delete;
    TLocalHttpServer& operator=(const TLocalHttpServer&) = delete;

    // Path is appended as it is, so callers pass an empty string for the bare base or a path
    // starting with a slash.
    std::string Url(const std::string& Path) const {
        return "http://127.0.0.1:" + std::to_string(FPort) + Path;
    }
    std::vector<std::string> Requests() const {
        const std::lock_guard lock(FMutex);
        return FRequests;
    }
    /// Each request whole: request line, headers and the body its Content-Length announced.
    std::vector<std::string> Received() const {
        const std::lock_guard lock(FMutex);
        return FReceived;
    }

    // Extra Headers must each end in CRLF, since only the blank line closing the headers is added
    // after them.
    static std::string Reply(const std::string& Status, const std::string& Body,
                             const std::string& Headers = {}) {
        return "HTTP/1.1 " + Status + "\r\nContent-Length: " + std::to_string(Body.size()) +
               "\r\nConnection: close\r\n" + Headers + "\r\n" + Body;
    }

private:
    // Polls in 50 ms steps until input or a connection is ready; a poll error or timeout just
    // polls again, and false comes back only once the server is stopping.
    bool Readable(int Socket) const {
        pollfd entry{Socket, POLLIN, 0};
        while (!FStop.load())
            if (::poll(&entry, 1, 50) > 0)
                return true;
        return false;
    }

    // Lowercases the headers so the field name matches in any case, then reads the number after
    // the 17 characters of the CRLF and content-length: match; without that header the body length
    // is 0. The leading CRLF keeps the request line from matching.
    static std::size_t ContentLength(const std::string& Request, std::size_t HeaderEnd) {
        std::string headers = Request.substr(0, HeaderEnd);
        for (char& c : headers)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const std::size_t at = headers.find("\r\ncontent-length:");
        return at == std::string::npos ? 0 : std::stoul(headers.substr(at + 17));
    }

    // One connection at a time: read until the blank line ending the headers, then until the
    // announced body is complete, record the request line and the whole request, and pick the
    // reply by the target between the first two spaces of the line.
    void Serve() {
        while (Readable(FSocket)) {
            const int client = ::accept4(FSocket, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                continue;
            std::string request;
            char buffer[4096];
            while (request.find("\r\n\r\n") == std::string::npos && Readable(client)) {
                const ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
                if (got <= 0)
                    break;
                request.append(buffer, static_cast<std::size_t>(got));
            }
            const std::size_t headerEnd = request.find("\r\n\r\n");
            // Without a complete header block nothing more is read.
            const std::size_t wanted = headerEnd == std::string::npos
                                           ? 0
                                           : headerEnd + 4 + ContentLength(request, headerEnd);
            while (request.size() < wanted && Readable(client)) {
                const ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
                if (got <= 0)
                    break;
                request.append(buffer, static_cast<std::size_t>(got));
            }
            const std::string line = request.substr(0, request.find("\r\n"));
            {
                const std::lock_guard lock(FMutex);
                FRequests.push_back(line);
                FReceived.push_back(request);
            }
            // For a line with no space, find gives npos, start wraps to 0 and the whole line is
            // looked up.
            const std::size_t start = line.find(' ') + 1;
            const auto found = FReplies.find(line.substr(start, line.find(' ', start) - start));
            const std::string reply =
                found == FReplies.end() ? Reply("404 Not Found", "none") : found->second;
            // An empty reply holds the connection: the server reads and discards until the client
            // closes or the server stops, and only then closes it; no other connection is accepted
            // meanwhile.
            if (reply.empty())
                while (Readable(client) && ::recv(client, buffer, sizeof buffer, 0) > 0) {
                }
            else
                ::send(client, reply.data(), reply.size(), MSG_NOSIGNAL);
            ::close(client);
        }
    }

    std::map<std::string, std::string> FReplies;
    int FSocket = -1;
    int FPort = 0;
    // Read by the serving thread in every poll loop and set only by the destructor.
    std::atomic<bool> FStop{false};
    std::thread FThread;
    // Guards FRequests and FReceived, which the serving thread writes and the test's thread copies
    // out.
    mutable std::mutex FMutex;
    std::vector<std::string> FRequests;
    std::vector<std::string> FReceived;
};
