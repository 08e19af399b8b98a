// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/text.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>

namespace zoravek {

// What the window and the controller check say of a controller that does not answer.
inline std::string ControllerSilent()
{
    return Text::tr("Контроллер не отвечает");
}

// Decides when the controller counts as silent: a command frame has gone out, or the antenna is
// moving, and no valid report has come for three seconds since. The wait runs from the first
// command still unanswered: a program repeating its command faster than that must not hide a
// dead line. Invalid reports are no answer.
class ReplyWatch
{
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::seconds kPatience { 3 };

    void CommandSent(Clock::time_point at)
    {
        if (!awaitingReply_)
            commandAt_ = at;
        awaitingReply_ = true;
    }
    // A line opened again owes nothing for commands sent on the one before.
    void LineOpened(Clock::time_point at)
    {
        commandAt_ = at;
        awaitingReply_ = false;
    }
    void ValidReport(Clock::time_point at)
    {
        lastValid_ = at;
        awaitingReply_ = false;
    }
    // The moment the controller turns silent unless a valid report comes first; nullopt when no
    // answer is awaited.
    std::optional<Clock::time_point> SilentFrom(bool moving) const
    {
        if (!awaitingReply_ && !moving)
            return std::nullopt;
        return std::max(lastValid_, commandAt_) + kPatience;
    }

private:
    Clock::time_point commandAt_ {};
    Clock::time_point lastValid_ {};
    bool awaitingReply_ = false;
};

} // namespace zoravek
