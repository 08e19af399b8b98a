// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Numbers as the operator types them and station programs send them, read one way for every room.

#include <cstdint>
#include <optional>
#include <string_view>

namespace zoravek {

// The azimuths a command may name: the compass 0..360, or -180..0 as Gpredict's -180..180
// profiles send western azimuths.
inline constexpr double kMaxRequestedAzimuth = 360;
inline constexpr double kMinRequestedAzimuth = -180;

// A decimal number as station programs write it: '.' or ',' as the decimal point, C locale,
// an optional sign and exponent. Not-a-number, infinities and anything unparsable give nullopt.
std::optional<double> ParseDecimal(std::string_view text);

// The whole compass azimuth (0..359) a requested azimuth stands for: 0..360 or -180..0 (plus
// 360), rounded to the nearest degree with halves away from zero, 360 taken as 0. nullopt when
// out of range.
std::optional<std::int32_t> CompassAzimuth(double requested);

} // namespace zoravek
