// SPDX-License-Identifier: GPL-3.0-or-later
#include "net/stationfollow.h"

#include <utility>

namespace zoravek::stationnet {

namespace {
    // The sending program's id is left out, so WSJT-X and JTDX naming the same call and grid count
    // as one DX.
    bool SameDx(const WsjtxStatus& a, const WsjtxStatus& b)
    {
        return a.dxCall == b.dxCall && a.dxGrid == b.dxGrid;
    }
} // namespace

void DxSettle::Heard(const WsjtxStatus& status, Clock::time_point at)
{
    if (heard_ && SameDx(*heard_, status))
        return;
    heard_ = status;
    changed_ = at;
    waiting_ = true;
}

std::optional<Clock::time_point> DxSettle::Due() const
{
    if (!waiting_)
        return std::nullopt;
    return changed_ + kDxSettle;
}

std::optional<WsjtxStatus> DxSettle::Settled(Clock::time_point now)
{
    if (!waiting_ || now < changed_ + kDxSettle)
        return std::nullopt;
    // Cleared before the checks below, so Due() goes empty whether or not this change leads to a
    // turn.
    waiting_ = false;
    if (followed_ && SameDx(*followed_, *heard_))
        return std::nullopt;
    followed_ = heard_;
    // An emptied DX turns nothing, but the same station typed again afterwards is followed anew.
    if (heard_->dxCall.empty() && heard_->dxGrid.empty())
        return std::nullopt;
    return heard_;
}

void DxSettle::Forget()
{
    heard_.reset();
    followed_.reset();
    waiting_ = false;
}

std::optional<PacedTurn> TurnPace::Offer(PacedTurn turn, Clock::time_point now)
{
    // While one is held, even an offer past the gap replaces it instead of going out itself. With
    // a turn sent at 0 ms, offers at 100 and 200 ms are held in turn and the second goes at 250.
    if (!held_ && (!sent_ || now >= *sent_ + kTurnGap)) {
        sent_ = now;
        return turn;
    }
    held_ = std::move(turn);
    return std::nullopt;
}

std::optional<Clock::time_point> TurnPace::Due() const
{
    if (!held_)
        return std::nullopt;
    // sent_ is set here: Offer holds a turn only after another has gone.
    return *sent_ + kTurnGap;
}

std::optional<PacedTurn> TurnPace::Release(Clock::time_point now)
{
    if (!held_ || now < *sent_ + kTurnGap)
        return std::nullopt;
    sent_ = now;
    return std::exchange(held_, std::nullopt);
}

} // namespace zoravek::stationnet
