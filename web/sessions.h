// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "web/accounts.h"

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>

namespace zoravek::web {

// Who is logged in: each session a random 256-bit token (randombytes_buf) written as 64 hex
// digits, the cookie's value. Time is passed in. One thread (the window's) uses it.
class Sessions
{
public:
    using Clock = std::chrono::steady_clock;
    static constexpr auto kIdle = std::chrono::hours(12);

    // A new session for the account; its token.
    std::string Open(const Account& who, Clock::time_point now);
    // The account of a live session, its idle time started again; nullopt for an unknown token
    // or one idle for kIdle (which ends it).
    std::optional<Account> Find(const std::string& token, Clock::time_point now);
    // Logout.
    void Close(const std::string& token);
    // The account was replaced (a new password or role): every session of it ends.
    void CloseAllOf(const std::string& name);

    std::size_t Count() const { return sessions_.size(); }

private:
    struct Session
    {
        Account who;
        Clock::time_point last;
    };
    void ForgetIdle(Clock::time_point now);

    // Keyed by a hash of the token, so that looking one up tells nothing of the others.
    std::unordered_map<std::string, Session> sessions_;
};

} // namespace zoravek::web
