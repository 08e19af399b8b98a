// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// When the station's programs may turn the antenna: WSJT-X's DX station once the operator has
// stopped typing it, and every program's turns at a pace the rotator can take. No sockets, no Qt
// and no clock of their own: the time is passed in.

#include "net/stationdatagrams.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace zoravek::stationnet {

using Clock = std::chrono::steady_clock;

// WSJT-X sends a Status on every key typed into its DX Call, clears the DX grid when the call
// changes and sends an empty grid while a six-character one is half typed: what it names on the
// way is no station. The DX is followed once call and grid have stayed as they are this long:
// longer than the pauses between keys while a call or grid is typed (well under a second), short
// beside the wait for an antenna that turns a few degrees a second.
inline constexpr std::chrono::milliseconds kDxSettle { 1500 };

class DxSettle
{
public:
    // A Status heard at `at`. A repeat of the DX call and grid leaves the wait as it is.
    void Heard(const WsjtxStatus& status, Clock::time_point at);
    // When Settled may next give something; nullopt while nothing waits.
    std::optional<Clock::time_point> Due() const;
    // The DX station to follow, once its call and grid have settled: once for each change, and
    // nothing when they settle where they were last followed or empty.
    std::optional<WsjtxStatus> Settled(Clock::time_point now);
    // What was followed is forgotten: the next Status is followed once settled, even the same DX.
    void Forget();

private:
    std::optional<WsjtxStatus> heard_;
    Clock::time_point changed_ {};
    bool waiting_ = false;
    std::optional<WsjtxStatus> followed_; // its call and grid; empty ones when none settled
};

// The station's programs turn the antenna at most once in this time, the newest aim winning: a
// flood of datagrams pointing two ways cannot swing the rotator back and forth, and a logger's
// turns still go out as soon as the operator would see them.
inline constexpr std::chrono::milliseconds kTurnGap { 250 };

struct PacedTurn
{
    std::int32_t azimuth = 0;
    std::string who; // names it in the notice over the map
    std::optional<double> elevation; // for a controller that turns in elevation
};

class TurnPace
{
public:
    // A turn asked at `now`: returned when it may go at once; else it is held, in place of any
    // held before, until Due().
    std::optional<PacedTurn> Offer(PacedTurn turn, Clock::time_point now);
    // When the held turn may go; nullopt when none is held.
    std::optional<Clock::time_point> Due() const;
    // The held turn, once due.
    std::optional<PacedTurn> Release(Clock::time_point now);
    // The antenna was commanded otherwise (a stop, a click): the held turn is older and goes.
    void Drop() { held_.reset(); }

private:
    std::optional<Clock::time_point> sent_;
    std::optional<PacedTurn> held_;
};

} // namespace zoravek::stationnet
