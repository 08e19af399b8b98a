// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A client of the web page's server in the server's own thread: a plain socket read between turns
// of the event loop, and the answer taken apart.

#include "tests/support/loopback.h"
#include "tests/support/qtwait.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace zoravek::testing {

class RawClient
{
public:
    explicit RawClient(std::uint16_t port) { fd_ = ConnectLoopback(port, connected_); }
    ~RawClient() { ::close(fd_); }
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    bool Connected() const { return connected_; }

    // What the server does not take at once (a cap reached) is left unsent.
    void Send(std::string_view bytes)
    {
        while (!bytes.empty()) {
            const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0) {
                bytes.remove_prefix(static_cast<std::size_t>(n));
            } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
                // Let the server read what is waiting.
                if (Read() && closed_)
                    return;
            } else {
                return;
            }
        }
    }

    // Reads what has come; true when anything came or the server closed.
    bool Read()
    {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        char buffer[65536];
        bool any = false;
        for (;;) {
            const ssize_t n = ::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n > 0) {
                got_.append(buffer, static_cast<std::size_t>(n));
                any = true;
            } else if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
                closed_ = true;
                return true;
            } else {
                return any;
            }
        }
    }

    // Until a whole answer has come (its headers and Content-Length's body) or the server closed.
    bool WaitForAnswer()
    {
        return WaitFor([&] {
            Read();
            return closed_ || AnswerWhole();
        });
    }
    bool WaitForClose()
    {
        return WaitFor([&] {
            Read();
            return closed_;
        });
    }

    const std::string& Got() const { return got_; }
    bool Closed() const { return closed_; }

private:
    bool AnswerWhole() const
    {
        const std::size_t end = got_.find("\r\n\r\n");
        if (end == std::string::npos)
            return false;
        const std::string head = got_.substr(0, end);
        std::size_t length = 0;
        const std::size_t at = head.find("Content-Length: ");
        if (at != std::string::npos)
            length = std::stoul(head.substr(at + 16));
        return got_.size() >= end + 4 + length;
    }

    int fd_ = -1;
    bool connected_ = false;
    bool closed_ = false;
    std::string got_;
};

struct Answer
{
    int status = 0;
    std::map<std::string, std::string> headers; // names in lower case
    std::string body;

    std::string Header(const std::string& name) const
    {
        const auto found = headers.find(name);
        return found == headers.end() ? std::string() : found->second;
    }
};

inline Answer ParseAnswer(const std::string& raw)
{
    Answer answer;
    const std::size_t end = raw.find("\r\n\r\n");
    if (raw.size() < 12 || end == std::string::npos)
        return answer;
    answer.status = std::stoi(raw.substr(9, 3));
    std::size_t at = raw.find("\r\n") + 2;
    while (at < end) {
        const std::size_t next = raw.find("\r\n", at);
        const std::string line = raw.substr(at, next - at);
        const std::size_t colon = line.find(':');
        std::string name = line.substr(0, colon);
        for (char& c : name)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        answer.headers[name] = line.substr(colon + 2);
        at = next + 2;
    }
    answer.body = raw.substr(end + 4);
    return answer;
}

inline Answer Ask(std::uint16_t port, const std::string& request)
{
    RawClient client(port);
    client.Send(request);
    client.WaitForAnswer();
    return ParseAnswer(client.Got());
}

} // namespace zoravek::testing
