// SPDX-License-Identifier: GPL-3.0-or-later
#include "web/sessions.h"

#include <sodium.h>

#include <iterator>

namespace zoravek::web {

namespace {

    // Keeps logins in memory: opening a session returns a fresh random token, and later calls hash
    // the token they are given to reach the same entry. The map holds digests and accounts but no
    // token, so a token cannot be read back from it. Idle sessions end when they are looked up or
    // when another one opens.
    constexpr std::size_t kTokenBytes = 32;

    std::string Hex(const unsigned char* bytes, std::size_t size)
    {
        // libsodium also writes a closing zero, so 32 bytes need room for 65 characters; dropping
        // the last leaves 64.
        std::string hex(size * 2 + 1, '\0');
        sodium_bin2hex(hex.data(), hex.size(), bytes, size);
        hex.pop_back();
        return hex;
    }

    std::string KeyOf(const std::string& token)
    {
        unsigned char digest[crypto_generichash_BYTES];
        crypto_generichash(digest, sizeof digest,
            reinterpret_cast<const unsigned char*>(token.data()), token.size(), nullptr, 0);
        return std::string(reinterpret_cast<const char*>(digest), sizeof digest);
    }

} // namespace

std::string Sessions::Open(const Account& who, Clock::time_point now)
{
    StartSodium();
    // Find ends only the session it is asked for, so abandoned ones are swept here.
    ForgetIdle(now);
    unsigned char bytes[kTokenBytes];
    randombytes_buf(bytes, sizeof bytes);
    std::string token = Hex(bytes, sizeof bytes);
    sodium_memzero(bytes, sizeof bytes);
    sessions_[KeyOf(token)] = Session { who, now };
    return token;
}

std::optional<Account> Sessions::Find(const std::string& token, Clock::time_point now)
{
    const auto found = sessions_.find(KeyOf(token));
    if (found == sessions_.end())
        return std::nullopt;
    if (now - found->second.last >= kIdle) {
        sessions_.erase(found);
        return std::nullopt;
    }
    // An earlier now never moves the last use back.
    found->second.last = std::max(found->second.last, now);
    return found->second.who;
}

void Sessions::Close(const std::string& token)
{
    sessions_.erase(KeyOf(token));
}

void Sessions::CloseAllOf(const std::string& name)
{
    std::erase_if(sessions_, [&](const auto& session) { return session.second.who.name == name; });
}

void Sessions::ForgetIdle(Clock::time_point now)
{
    std::erase_if(
        sessions_, [&](const auto& session) { return now - session.second.last >= kIdle; });
}

} // namespace zoravek::web
