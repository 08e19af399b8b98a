// SPDX-License-Identifier: GPL-3.0-or-later
#include "web/throttle.h"

#include <algorithm>

namespace zoravek::web {

namespace {

    // A name is at most 32 characters; anything longer is kept by its start, so that a long
    // name cannot make an entry large.
    constexpr std::size_t kMaxKeyBytes = 80;

    // The prefixes keep the two kinds of key apart in the one map: an address and a name with the
    // same text count separately.
    std::string AddressKey(const std::string& address)
    {
        return "a " + address.substr(0, kMaxKeyBytes);
    }

    std::string NameKey(const std::string& name)
    {
        return "n " + name.substr(0, kMaxKeyBytes);
    }

} // namespace

// Only reads: an entry whose wait is over keeps its failure count, so the next failure continues
// the doubling.
std::chrono::milliseconds LoginThrottle::WaitOf(const std::string& key, Clock::time_point now) const
{
    const auto found = byKey_.find(key);
    if (found == byKey_.end())
        return std::chrono::milliseconds(0);
    const Entry& entry = *found->second;
    if (now >= entry.until || now - entry.last >= kForget)
        return std::chrono::milliseconds(0);
    // Rounded up, so that an attempt made after the wait told is never still too early.
    return std::chrono::ceil<std::chrono::milliseconds>(entry.until - now);
}

std::chrono::milliseconds LoginThrottle::Wait(
    const std::string& address, const std::string& name, Clock::time_point now) const
{
    // The longer wait wins: 4 s left for the address and 1 s for the name gives 4 s.
    return std::max(WaitOf(AddressKey(address), now), WaitOf(NameKey(name), now));
}

void LoginThrottle::Fail(const std::string& key, Clock::time_point now)
{
    auto found = byKey_.find(key);
    if (found == byKey_.end()) {
        entries_.push_front(Entry { key, 0, now, now });
        byKey_[key] = entries_.begin();
    } else {
        // splice moves the node without copying it, so the iterator held in byKey_ stays valid.
        entries_.splice(entries_.begin(), entries_, found->second);
    }
    Entry& entry = entries_.front();
    // Must come before last is set to now below, or the gap would always be zero.
    if (now - entry.last >= kForget)
        entry.failures = 0;
    entry.failures = std::min(entry.failures + 1, 32u);
    auto wait = std::chrono::duration_cast<Clock::duration>(kLongestWait);
    // The first failure shifts by 0 for 1 s, the sixth by 5 for 32 s; the seventh gives 64 s, cut
    // to 60. Later ones skip the shift and keep the longest wait.
    if (entry.failures <= 7)
        wait = std::min(wait,
            std::chrono::duration_cast<Clock::duration>(kFirstWait * (1u << (entry.failures - 1))));
    entry.last = now;
    entry.until = now + wait;
    while (entries_.size() > kMaxEntries) {
        // The map entry goes first, as its key is read from the list node about to be removed.
        byKey_.erase(entries_.back().key);
        entries_.pop_back();
    }
}

void LoginThrottle::Failed(
    const std::string& address, const std::string& name, Clock::time_point now)
{
    Fail(AddressKey(address), now);
    Fail(NameKey(name), now);
}

void LoginThrottle::Succeeded(const std::string& address, const std::string& name)
{
    for (const std::string& key : { AddressKey(address), NameKey(name) }) {
        const auto found = byKey_.find(key);
        if (found == byKey_.end())
            continue;
        entries_.erase(found->second);
        byKey_.erase(found);
    }
}

} // namespace zoravek::web
