// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/reply_watch.h"

#include <chrono>
#include <optional>

namespace zoravek {

// Where the controller's line is in its life. A lost line is waited for (the device comes back,
// a controller on the network is tried again); a Hamlib controller opens on its worker, so its
// outcome comes later; the port a closed Hamlib controller still holds is looked at again.
enum class LineState {
    Closed, // never opened, closed, or lost with nothing to wait for
    Opening, // a Hamlib controller is opening
    Held, // the port is still held by a Hamlib controller closed a moment ago
    Open,
    Awaiting, // lost: the device, or the controller on the network, is waited for
    Reopening, // what was waited for is back and a Hamlib controller opens on it again
};

// The line's life with the time passed in: which state, when it is to be tried again, and when
// an open controller that does not answer counts as silent. Nothing here touches a port or a
// timer; the station arms its timers at the moments this gives.
class LineLife
{
public:
    using Clock = ReplyWatch::Clock;
    // How often a port held by a closed Hamlib controller is looked at again.
    static constexpr std::chrono::milliseconds kHeldRetry { 100 };
    // A controller on the network has no device to watch: it is tried again at this pace.
    static constexpr std::chrono::milliseconds kNetworkRetry { 3000 };

    LineState State() const { return state_; }
    // A lost line is being waited for, or opened again after it came back.
    bool Waiting() const { return state_ == LineState::Awaiting || state_ == LineState::Reopening; }
    // Shown silent, and no valid report since.
    bool Silent() const { return silent_; }

    void Opening()
    {
        Enter(state_ == LineState::Reopening ? LineState::Reopening : LineState::Opening);
    }
    void Held(Clock::time_point now) { Enter(LineState::Held, now + kHeldRetry); }
    // A line opened again owes nothing for commands sent on the one before.
    void Opened(Clock::time_point now)
    {
        Enter(LineState::Open);
        silent_ = false;
        replies_.LineOpened(now);
    }
    void Closed() { Enter(LineState::Closed); }
    // Lost: a device is waited for until it comes back; a controller on the network is tried
    // again after a while.
    void Await(Clock::time_point now, bool network)
    {
        Enter(LineState::Awaiting, network ? std::optional(now + kNetworkRetry) : std::nullopt);
    }
    // What was waited for is back: a Hamlib controller opens on it again.
    void Reopening() { Enter(LineState::Reopening); }
    // A pick or a new controller ends a wait; a reopen's failure is then the operator's to see.
    void EndWait()
    {
        if (Waiting())
            Enter(LineState::Closed);
    }

    // When to try again (a held port, a controller on the network); nullopt when nothing is due.
    std::optional<Clock::time_point> RetryDue() const { return retryAt_; }
    // The retry that was due has been made.
    void Retried() { retryAt_.reset(); }

    void CommandSent(Clock::time_point now) { replies_.CommandSent(now); }
    void ValidReport(Clock::time_point now)
    {
        silent_ = false;
        replies_.ValidReport(now);
    }
    // When an open line turns silent unless a valid report comes first; nullopt when no answer is
    // awaited or the line is not open.
    std::optional<Clock::time_point> SilentFrom(bool moving, bool connected) const
    {
        return connected ? replies_.SilentFrom(moving) : std::nullopt;
    }
    // Looks at the line at now: true when it is silent by then (and it is shown so).
    bool CheckSilence(Clock::time_point now, bool moving, bool connected)
    {
        const auto from = SilentFrom(moving, connected);
        if (!from || *from > now)
            return false;
        silent_ = true;
        return true;
    }

private:
    void Enter(LineState state, std::optional<Clock::time_point> retryAt = std::nullopt)
    {
        state_ = state;
        retryAt_ = retryAt;
    }

    LineState state_ = LineState::Closed;
    std::optional<Clock::time_point> retryAt_;
    ReplyWatch replies_;
    bool silent_ = false;
};

} // namespace zoravek
