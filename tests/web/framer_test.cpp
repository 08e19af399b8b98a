// SPDX-License-Identifier: GPL-3.0-or-later
// Where a client's requests begin and end, however its bytes are cut: the caps count each
// request's own line, headers and body, never the ones before it.

#include "web/framer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zoravek::web {
namespace {

    struct Case
    {
        const char* name;
        std::string bytes;
        int status; // what the framer ends with
        std::size_t whole; // requests come whole
        bool upgraded = false;
    };

    const std::string kGet = "GET / HTTP/1.1\r\nHost: x\r\n\r\n";

    std::vector<Case> Cases()
    {
        const std::string headers = [] {
            std::string many;
            for (int i = 0; i < 15; ++i)
                many += "X-" + std::to_string(i) + ": " + std::string(1000, 'v') + "\r\n";
            return many;
        }();
        return {
            { "one request", kGet, 0, 1 },
            { "pipelined, a body between",
                "POST /login HTTP/1.1\r\nContent-Length: 5\r\n\r\nuser=" + kGet, 0, 2 },
            { "a body not yet whole", "POST /login HTTP/1.1\r\nContent-Length: 5\r\n\r\nus", 0, 0 },
            { "empty lines before a request", "\r\n\r\n" + kGet, 0, 1 },
            { "bare line ends", "GET / HTTP/1.1\nHost: x\n\n", 0, 1 },
            // Each request within the caps, all of them together far beyond.
            { "many requests, each within",
                [&] {
                    std::string all;
                    for (int i = 0; i < 4; ++i)
                        all += "GET / HTTP/1.1\r\n" + headers + "\r\n";
                    return all;
                }(),
                0, 4 },
            { "a request line too long", "GET /" + std::string(kMaxRequestLine, 'a'), 414, 0 },
            { "headers too long", "GET / HTTP/1.1\r\n" + headers + std::string(2000, 'h'), 431, 0 },
            { "a body too long", "POST / HTTP/1.1\r\nContent-Length: 4097\r\n\r\n", 413, 0 },
            { "a body of the cap",
                "POST / HTTP/1.1\r\nContent-Length: 4096\r\n\r\n" + std::string(4096, 'b'), 0, 1 },
            { "a length not a number", "POST / HTTP/1.1\r\nContent-Length: 5x\r\n\r\n", 400, 0 },
            { "a length of two", "POST / HTTP/1.1\r\nContent-Length: 1, 1\r\n\r\n", 400, 0 },
            { "two lengths", "POST / HTTP/1.1\r\nContent-Length: 1\r\ncontent-length: 9999\r\n\r\n",
                400, 0 },
            { "chunked", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n", 411, 0 },
            { "an upgrade, then the WebSocket's own bytes",
                "GET /api/live HTTP/1.1\r\nConnection: keep-alive, Upgrade\r\nUpgrade: "
                "WebSocket\r\n\r\n"
                    + std::string(20000, '\x81'),
                0, 0, true },
            { "the second request refused", kGet + "GET /" + std::string(9000, 'a'), 414, 1 },
        };
    }

    TEST(RequestFramer, CutAnywhereTheSame)
    {
        for (const Case& c : Cases()) {
            for (const std::size_t piece :
                { c.bytes.size(), std::size_t { 1 }, std::size_t { 7 } }) {
                SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece));
                RequestFramer framer;
                int status = 0;
                for (std::size_t at = 0; at < c.bytes.size(); at += piece)
                    status = framer.Take(std::string_view(c.bytes).substr(at, piece));
                EXPECT_EQ(status, c.status);
                EXPECT_EQ(framer.Whole(), c.whole);
                EXPECT_EQ(framer.Upgraded(), c.upgraded);
                // Once refused, refused for good.
                if (c.status != 0) {
                    EXPECT_EQ(framer.Take(kGet), c.status);
                }
            }
        }
    }

    TEST(RequestFramer, TheLookerSeesEachHeadWholeAndMayRefuseIt)
    {
        std::vector<std::string> heads;
        RequestFramer framer([&](std::string_view head) {
            heads.emplace_back(head);
            return RequestTarget(head) == "/no" ? 403 : 0;
        });
        EXPECT_EQ(framer.Take(kGet + "GET /no HTTP/1.1\r\nOrigin: http://x\r\n\r\n"), 403);
        ASSERT_EQ(heads.size(), 2u);
        EXPECT_EQ(heads[0], kGet);
        EXPECT_EQ(HeaderValue(heads[1], "origin"), "http://x");
        EXPECT_EQ(RequestMethod(heads[1]), "GET");
        EXPECT_EQ(HeaderValue(heads[1], "Host"), "");
    }

} // namespace
} // namespace zoravek::web
