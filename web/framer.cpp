// SPDX-License-Identifier: GPL-3.0-or-later
#include "web/framer.h"

#include <algorithm>
#include <charconv>
#include <cctype>

namespace zoravek::web {

namespace {
    // Compares without regard to ASCII case, as header names and tokens need. The casts matter:
    // tolower on a negative char, which a byte above 127 may be, is undefined.
    bool SameWord(std::string_view a, std::string_view b)
    {
        return a.size() == b.size()
            && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
                   return std::tolower(static_cast<unsigned char>(x))
                       == std::tolower(static_cast<unsigned char>(y));
               });
    }

    // Returns a view into the same text, so it lives no longer than the caller's buffer; text of
    // blanks alone comes back empty.
    std::string_view Trimmed(std::string_view text)
    {
        const auto space = [](char c) { return c == ' ' || c == '\t'; };
        while (!text.empty() && space(text.front()))
            text.remove_prefix(1);
        while (!text.empty() && space(text.back()))
            text.remove_suffix(1);
        return text;
    }

    // Looks for a whole item of a comma-separated list: in "keep-alive, Upgrade" the first piece
    // fails, the second is trimmed and matches "upgrade". The last piece has no comma, and substr
    // up to npos takes the rest.
    bool Contains(std::string_view list, std::string_view word)
    {
        while (!list.empty()) {
            const std::size_t comma = list.find(',');
            if (SameWord(Trimmed(list.substr(0, comma)), word))
                return true;
            if (comma == std::string_view::npos)
                break;
            list.remove_prefix(comma + 1);
        }
        return false;
    }
} // namespace

// Refused is final: no path leads out of it, and the status is kept so that Take can repeat it.
int RequestFramer::Refuse(int status)
{
    state_ = State::Refused;
    refused_ = status;
    head_.clear();
    return status;
}

// Bytes may come cut anywhere, or hold several requests at once; each turn of the loop uses up one
// piece for the current state, and what is unfinished waits in head_ or body_ for the next call.
int RequestFramer::Take(std::string_view bytes)
{
    while (!bytes.empty()) {
        switch (state_) {
        case State::Refused:
            return refused_;
        case State::Upgraded:
            return 0;
        case State::Body: {
            // Takes no more than the body still lacks: with 10 left, 4 bytes leave 6; if 20 come
            // next, 6 end the body and the other 14 begin the next request.
            const std::size_t n = std::min(body_, bytes.size());
            body_ -= n;
            bytes.remove_prefix(n);
            if (body_ == 0) {
                ++whole_;
                state_ = State::Line;
            }
            break;
        }
        case State::Line:
        case State::Headers: {
            const std::size_t newline = bytes.find('\n');
            const std::size_t n = newline == std::string_view::npos ? bytes.size() : newline + 1;
            // Empty lines between requests are allowed before a request line.
            if (state_ == State::Line && head_.empty()
                && (bytes.front() == '\r' || bytes.front() == '\n')) {
                bytes.remove_prefix(1);
                break;
            }
            head_.append(bytes.substr(0, n));
            bytes.remove_prefix(n);
            if (state_ == State::Line) {
                // Tested even before the newline has come, so a line without an end is refused as
                // soon as it passes the cap and head_ cannot keep growing.
                if (head_.size() > kMaxRequestLine)
                    return Refuse(414);
                if (head_.back() == '\n') {
                    // Both marks start just past the request line: lineEnd_ stays there to measure
                    // the headers, lineStart_ moves on with each header line.
                    lineEnd_ = lineStart_ = head_.size();
                    state_ = State::Headers;
                }
                break;
            }
            if (head_.size() - lineEnd_ > kMaxHeaders)
                return Refuse(431);
            // Half a header line stays in head_, and lineStart_ still points at its start.
            if (head_.back() != '\n')
                break;
            // The empty line ends the headers.
            const std::string_view line = std::string_view(head_).substr(lineStart_);
            // Moved on before HeadDone, which may clear head_; line is a view into head_ and must
            // not be read after that call.
            lineStart_ = head_.size();
            if (line == "\n" || line == "\r\n") {
                if (const int status = HeadDone())
                    return status;
            }
            break;
        }
        }
    }
    // Reached after a refusal when the call brought no bytes, since the loop then never runs.
    return state_ == State::Refused ? refused_ : 0;
}

// Decides what follows a complete head: a refusal, an upgraded connection, a body to count off, or
// the next request. Returns 0 or the refusing status, which Take passes on.
int RequestFramer::HeadDone()
{
    const std::string_view head = head_;
    if (const int status = look_ ? look_(head) : 0)
        return Refuse(status);
    // Bodies come with their length: a chunked one could be of any size.
    if (!HeaderValue(head, "Transfer-Encoding").empty())
        return Refuse(411);
    // Two lengths could be read two ways, this one's and Qt HttpServer's.
    if (HeaderCount(head, "Content-Length") > 1)
        return Refuse(400);
    std::size_t length = 0;
    const std::string_view declared = HeaderValue(head, "Content-Length");
    if (!declared.empty()) {
        const auto [end, error]
            = std::from_chars(declared.data(), declared.data() + declared.size(), length);
        // The number must fill the value: "12a" stops at the a, and one too large for size_t gives
        // an error; both end as 400, while a readable length above the cap is 413.
        if (error != std::errc() || end != declared.data() + declared.size())
            return Refuse(400);
        if (length > kMaxBody)
            return Refuse(413);
    }
    // Worked out before head_ is cleared, because head is a view into it.
    const bool upgrade = Contains(HeaderValue(head, "Connection"), "upgrade")
        && SameWord(HeaderValue(head, "Upgrade"), "websocket");
    head_.clear();
    if (upgrade) {
        state_ = State::Upgraded;
        return 0;
    }
    body_ = length;
    // A request without a body is counted here, as the Body state needs at least one more byte to
    // come before it can finish.
    if (body_ == 0) {
        ++whole_;
        state_ = State::Line;
    } else {
        state_ = State::Body;
    }
    return 0;
}

namespace {
    // Each header line's name and value, in order, until see returns false.
    template <typename See> void EachHeader(std::string_view head, See see)
    {
        // Starts at the first newline, so the request line is never taken for a header. A line
        // without a colon, the closing empty one among them, is passed over.
        std::size_t at = head.find('\n');
        while (at != std::string_view::npos && at + 1 < head.size()) {
            const std::size_t start = at + 1;
            const std::size_t end = head.find('\n', start);
            std::string_view line
                = head.substr(start, end == std::string_view::npos ? end : end - start);
            if (!line.empty() && line.back() == '\r')
                line.remove_suffix(1);
            const std::size_t colon = line.find(':');
            if (colon != std::string_view::npos
                && !see(line.substr(0, colon), Trimmed(line.substr(colon + 1))))
                return;
            at = end;
        }
    }
} // namespace

std::string_view HeaderValue(std::string_view head, std::string_view name)
{
    std::string_view found;
    EachHeader(head, [&](std::string_view key, std::string_view value) {
        if (!SameWord(key, name))
            return true;
        // A view into head, valid as long as the caller's text; false stops the walk at the first
        // match.
        found = value;
        return false;
    });
    return found;
}

std::size_t HeaderCount(std::string_view head, std::string_view name)
{
    std::size_t count = 0;
    EachHeader(head, [&](std::string_view key, std::string_view) {
        count += SameWord(key, name) ? 1 : 0;
        return true;
    });
    return count;
}

std::string_view RequestMethod(std::string_view head)
{
    return head.substr(0, head.find(' '));
}

std::string_view RequestTarget(std::string_view head)
{
    const std::size_t first = head.find(' ');
    if (first == std::string_view::npos)
        return {};
    // In "GET /api/live?x HTTP/1.1" the spaces are at 3 and 15, which gives 15 - 3 - 1 = 11
    // characters. A line end also stops the target when no version follows.
    const std::size_t second = head.find_first_of(" \r\n", first + 1);
    return head.substr(first + 1, second == std::string_view::npos ? second : second - first - 1);
}

} // namespace zoravek::web
