// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "station/linelife.h"

#include <algorithm>
#include <optional>

namespace zoravek {

// The rotator's guards with the time passed in: a turn that has not arrived within the move
// timeout is to be stopped (a jammed mast or a stalled motor must not run on), and an antenna left
// without a command for the idle time is to be parked. Nothing here touches the line or a timer;
// the station arms its timer at the moment this gives and acts on what Check says.
class SafetyWatch
{
public:
    using Clock = LineLife::Clock;
    enum class Act {
        None,
        Stop, // the turn has taken too long
        Park, // nothing was commanded for too long
    };

    // The limits, nullopt for each that is off; the idle time counts from now.
    void Set(std::optional<Clock::duration> moveTimeout, std::optional<Clock::duration> parkAfter,
        Clock::time_point now)
    {
        moveTimeout_ = moveTimeout;
        parkAfter_ = parkAfter;
        lastCommand_ = now;
        parked_ = false;
        turningSince_.reset();
    }
    std::optional<Clock::duration> MoveTimeout() const { return moveTimeout_; }
    std::optional<Clock::duration> ParkAfter() const { return parkAfter_; }

    // A command at now. After a park nothing more is parked until the next command.
    void Commanded(Clock::time_point now, bool park)
    {
        lastCommand_ = now;
        parked_ = park;
    }
    // Whether the antenna is turning toward a target on an open line. The wait runs from the first
    // turn since it last rested: a program sending new targets faster than the antenna arrives
    // must not keep a stalled rotator's motor running.
    void Turning(bool turning, Clock::time_point now)
    {
        if (!turning)
            turningSince_.reset();
        else if (!turningSince_)
            turningSince_ = now;
    }

    std::optional<Clock::time_point> StopDue() const
    {
        if (!moveTimeout_ || !turningSince_)
            return std::nullopt;
        return *turningSince_ + *moveTimeout_;
    }
    std::optional<Clock::time_point> ParkDue() const
    {
        if (!parkAfter_ || parked_)
            return std::nullopt;
        return lastCommand_ + *parkAfter_;
    }
    // The first of the two; nullopt when neither is due.
    std::optional<Clock::time_point> Due() const
    {
        const auto stop = StopDue();
        const auto park = ParkDue();
        if (!stop || !park)
            return stop ? stop : park;
        return std::min(*stop, *park);
    }

    // What is due by now, taken as done: a stop ends the turn's wait, a park waits for the next
    // command. A turn that is overdue is stopped first; the park comes at the next look.
    Act Check(Clock::time_point now)
    {
        if (const auto stop = StopDue(); stop && *stop <= now) {
            turningSince_.reset();
            return Act::Stop;
        }
        if (const auto park = ParkDue(); park && *park <= now) {
            parked_ = true;
            return Act::Park;
        }
        return Act::None;
    }

private:
    std::optional<Clock::duration> moveTimeout_;
    std::optional<Clock::duration> parkAfter_;
    Clock::time_point lastCommand_ {};
    bool parked_ = false;
    std::optional<Clock::time_point> turningSince_;
};

} // namespace zoravek
