// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the station's other programs send to point the antenna, read from one datagram each: the
// Status message of WSJT-X (and JTDX), a contest logger's N1MM rotor packet, and the PstRotator
// commands that GridTracker, SatDump, QLog and others send. No sockets and no Qt here; a datagram
// that is not one of these, or is damaged, reads as nothing.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zoravek::stationnet {

// Longer datagrams are not what these programs send; they are dropped unread.
inline constexpr std::size_t kLargestDatagram = 4096;

// The part of a WSJT-X Status message that says whom the operator works.
struct WsjtxStatus
{
    std::string id; // the sending program's name ("WSJT-X", "JTDX")
    std::string dxCall;
    std::string dxGrid;
    bool operator==(const WsjtxStatus&) const = default;
};

// A Status message (type 1) of schema 2 or 3, magic 0xadbccbda, big-endian QDataStream; anything
// else, and a message cut short before its DX grid, gives nullopt.
std::optional<WsjtxStatus> ReadWsjtxStatus(std::string_view datagram);

// A contest logger's rotor packet: turn toward goazi, or stop.
struct N1mmRotor
{
    bool stop = false;
    std::string rotor; // the rotor's name, as set in the logger
    double goazi = 0; // degrees, the direction the logger wants the beam to point
    double offset = 0; // degrees the beam points to the right of the rotor's heading
    bool bidirectional = false; // the beam fires both ways: either end may be turned there
};

// An <N1MMRotor> packet, read tolerantly (any spacing, any element order, no entities expanded);
// nullopt when it is not one or lacks what its kind needs.
std::optional<N1mmRotor> ReadN1mmRotor(std::string_view datagram);

// The rotor heading (0..359) that points the beam where the packet asks: goazi less the offset,
// rounded to a whole degree; a beam that fires both ways turns only over the half circle 0..179,
// its other end covering the rest.
std::int32_t N1mmRotorAzimuth(const N1mmRotor& packet);

// What loggers read back: "NAME @ TENTHS", e.g. "mast @ 2000" for 200 degrees.
std::string N1mmHeading(std::string_view rotor, std::int32_t azimuth);

// A PstRotator command: turn (its TRACK is PstRotator's own tracking and means nothing here), stop,
// park, or a question where the antenna points.
struct PstCommand
{
    enum class Kind {
        Turn,
        Stop,
        Park,
        AzimuthAsked, // <PST>AZ?</PST>, answered "AZ:123"
        ElevationAsked, // <PST>EL?</PST>, answered "EL:10"
    };
    Kind kind = Kind::Turn;
    std::int32_t azimuth = 0; // a turn's compass azimuth, 0..359
    std::optional<double> elevation; // a turn's elevation, when it names one
    bool operator==(const PstCommand&) const = default;
};

// A <PST> datagram, read as tolerantly as the N1MM packets; nullopt when it is none of the above,
// or names an azimuth off the compass (0..360, or -180..0) or a number that is none.
std::optional<PstCommand> ReadPst(std::string_view datagram);

// The answers to the questions: "AZ:123" (north as 0) and "EL:10", in whole degrees.
std::string PstAzimuthAnswer(std::int32_t azimuth);
std::string PstElevationAnswer(double elevation);

} // namespace zoravek::stationnet
