// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The page's commands as they come over the WebSocket, one JSON object a message:
// {"azimuth": 90}, {"click": {"x": 123, "y": 45}}, {"aim": "PM95", "long": false}, {"stop": true},
// {"park": true}. Read without sockets.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace zoravek::web {

// The longest message a client may send (the WebSocket's cap).
inline constexpr std::size_t kMaxMessage = 4096;

struct TurnCommand
{
    std::int32_t azimuth; // 0..359
    bool operator==(const TurnCommand&) const = default;
};
struct ClickCommand
{
    int x, y; // the window's map control
    bool operator==(const ClickCommand&) const = default;
};
struct AimCommand
{
    std::string what;
    bool longPath = false;
    bool operator==(const AimCommand&) const = default;
};
struct StopCommand
{
    bool operator==(const StopCommand&) const = default;
};
struct ParkCommand
{
    bool operator==(const ParkCommand&) const = default;
};
// Not a command: the text the page is answered with.
struct NotACommand
{
    std::string why;
    bool operator==(const NotACommand&) const = default;
};

using Command
    = std::variant<NotACommand, TurnCommand, ClickCommand, AimCommand, StopCommand, ParkCommand>;

// One message: exactly one command, nothing else beside it ("long" only with "aim"). A whole
// azimuth 0..360 (360 is north, 0), a click within the picture's reach, an aim's text of at most
// the entry's length.
Command ReadCommand(std::string_view message);

} // namespace zoravek::web
