// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstddef>
#include <list>
#include <string>
#include <unordered_map>

namespace zoravek::web {

// Failed logins slow down per address and per account name: after a failure the next attempt
// from that address, or for that name, waits 1 s, then 2, 4 ... up to 60 s. A success clears the
// name's and the address's count. At most kMaxEntries are remembered, the oldest forgotten; a
// count is forgotten too after kForget without a failure. Time is passed in; one thread.
class LoginThrottle
{
public:
    using Clock = std::chrono::steady_clock;
    static constexpr auto kFirstWait = std::chrono::seconds(1);
    static constexpr auto kLongestWait = std::chrono::seconds(60);
    static constexpr auto kForget = std::chrono::minutes(15);
    static constexpr std::size_t kMaxEntries = 4096;

    // How long this address and name must wait before the next attempt is even looked at;
    // zero: go.
    std::chrono::milliseconds Wait(
        const std::string& address, const std::string& name, Clock::time_point now) const;
    void Failed(const std::string& address, const std::string& name, Clock::time_point now);
    void Succeeded(const std::string& address, const std::string& name);

    std::size_t Entries() const { return entries_.size(); }

private:
    struct Entry
    {
        std::string key;
        unsigned failures = 0;
        Clock::time_point last; // the last failure
        Clock::time_point until; // no attempt before this
    };
    using Order = std::list<Entry>; // the most recent failure first

    std::chrono::milliseconds WaitOf(const std::string& key, Clock::time_point now) const;
    void Fail(const std::string& key, Clock::time_point now);

    Order entries_;
    std::unordered_map<std::string, Order::iterator> byKey_;
};

} // namespace zoravek::web
