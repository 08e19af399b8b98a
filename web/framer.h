// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Where each request a client sends begins and ends, so that what it may send is capped before Qt
// HttpServer reads it: the request line, the headers in all, and a body. It reads no more than the
// framing (the request line, the header lines, Content-Length); Qt HttpServer reads the request.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace zoravek::web {

inline constexpr std::size_t kMaxRequestLine = 8 * 1024;
inline constexpr std::size_t kMaxHeaders = 16 * 1024;
inline constexpr std::size_t kMaxBody = 4 * 1024;

class RequestFramer
{
public:
    // A request's line and headers are in whole (the line ends and the empty line included):
    // return 0 to let it through, or the HTTP status that refuses it.
    using Looker = std::function<int(std::string_view head)>;

    explicit RequestFramer(Looker look = {})
        : look_(std::move(look))
    {
    }

    // Takes the bytes that came; 0 while they fit, else the status to refuse the client with
    // (and every later call returns it too). After a request that upgrades the connection, the
    // bytes are no longer looked at.
    int Take(std::string_view bytes);
    // Requests whose line, headers and body have all come.
    std::size_t Whole() const { return whole_; }
    // A request has begun and not yet come whole.
    bool Partial() const { return state_ != State::Line || !head_.empty(); }
    bool Upgraded() const { return state_ == State::Upgraded; }

private:
    enum class State { Line, Headers, Body, Upgraded, Refused };
    int HeadDone();
    int Refuse(int status);

    Looker look_;
    State state_ = State::Line;
    std::string head_; // the current request's line and headers
    std::size_t lineEnd_ = 0; // where its request line ends in head_
    std::size_t lineStart_ = 0; // where the header line coming now starts
    std::size_t body_ = 0; // what is left of its body
    std::size_t whole_ = 0;
    int refused_ = 0;
};

// A header's value in a request's head (the first of that name, any case, spaces trimmed).
std::string_view HeaderValue(std::string_view head, std::string_view name);
// How many headers of that name the head holds.
std::size_t HeaderCount(std::string_view head, std::string_view name);
// The request line's method and target ("GET", "/api/live?x").
std::string_view RequestMethod(std::string_view head);
std::string_view RequestTarget(std::string_view head);

} // namespace zoravek::web
