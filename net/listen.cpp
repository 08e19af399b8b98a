// SPDX-License-Identifier: GPL-3.0-or-later
#include "net/listen.h"

#include "core/errors.h"
#include "core/text.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <charconv>
#include <utility>
#include <strings.h>

namespace zoravek::rotctl {

namespace {

    std::string_view Trimmed(std::string_view text)
    {
        const std::size_t first = text.find_first_not_of(" \t");
        if (first == std::string_view::npos)
            return {};
        return text.substr(first, text.find_last_not_of(" \t") - first + 1);
    }

    bool IsAddress(int family, const std::string& host)
    {
        unsigned char address[16];
        return inet_pton(family, host.c_str(), address) == 1;
    }

    // What each [Network] address usually is, for the example a refusal gives.
    std::string_view Example(std::string_view key)
    {
        constexpr std::pair<std::string_view, std::string_view> kExamples[] = {
            { "Wsjtx", "127.0.0.1:2237" },
            { "N1mm", "127.0.0.1:12040" },
            { "N1mmHeading", "127.0.0.1:13010" },
            { "Pst", "127.0.0.1:12000" },
        };
        for (const auto& [name, example] : kExamples)
            if (name == key)
                return example;
        return kDefaultListen;
    }

    [[noreturn]] void Refuse(std::string_view value, std::string_view key)
    {
        throw Exception(WithCommentAdvice(
            Text::tr("неверный адрес «%1» в [Network] %2: нужно АДРЕС:ПОРТ, например %3", value,
                key, Example(key)),
            value));
    }

} // namespace

std::optional<ListenAddress> ParseListen(std::string_view value, std::string_view key)
{
    const std::string_view text = Trimmed(value);
    if (text.empty())
        return std::nullopt;
    const std::size_t colon = text.rfind(':');
    if (colon == std::string_view::npos)
        Refuse(text, key);

    ListenAddress address;
    const std::string_view port = text.substr(colon + 1);
    unsigned number = 0;
    const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), number);
    if (port.empty() || error != std::errc() || end != port.data() + port.size() || number > 65535)
        Refuse(text, key);
    address.port = static_cast<std::uint16_t>(number);

    std::string_view host = text.substr(0, colon);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
        address.host = host.substr(1, host.size() - 2);
        if (!IsAddress(AF_INET6, address.host))
            Refuse(text, key);
    } else {
        address.host = host;
        if (strcasecmp(address.host.c_str(), "localhost") == 0)
            address.host = "localhost";
        else if (!IsAddress(AF_INET, address.host))
            Refuse(text, key);
    }
    return address;
}

std::string ShowListen(const ListenAddress& address)
{
    const bool v6 = address.host.find(':') != std::string::npos;
    return (v6 ? "[" + address.host + "]" : address.host) + ":" + std::to_string(address.port);
}

SocketAddress ToSocketAddress(const ListenAddress& address)
{
    SocketAddress result;
    if (address.host.find(':') != std::string::npos) {
        auto& in6 = reinterpret_cast<sockaddr_in6&>(result.storage);
        in6.sin6_family = AF_INET6;
        in6.sin6_port = htons(address.port);
        inet_pton(AF_INET6, address.host.c_str(), &in6.sin6_addr);
        result.length = sizeof in6;
        result.family = AF_INET6;
    } else {
        auto& in = reinterpret_cast<sockaddr_in&>(result.storage);
        in.sin_family = AF_INET;
        in.sin_port = htons(address.port);
        const std::string host = address.host == "localhost" ? "127.0.0.1" : address.host;
        inet_pton(AF_INET, host.c_str(), &in.sin_addr);
        result.length = sizeof in;
    }
    return result;
}

} // namespace zoravek::rotctl
