// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/range.h"
#include "settings/inifile.h"

#include <optional>
#include <string>
#include <vector>

namespace zoravek {

// The controller the operator chose: the [Rotator] section of options.ini. The port stays
// [ComPort] ComPort1: a serial device, or HOST:PORT for a controller on the network.
struct RotatorChoice
{
    static constexpr int kThreeDigit = 0; // the default controller, no Hamlib
    // How the operator sees the default controller among the Hamlib models.
    static std::string ThreeDigitName();
    static constexpr int kNetworkModel = 2; // Hamlib's rotctld on another computer
    static constexpr int kDefaultPollMs = 250;
    static constexpr int kMinPollMs = 20;
    static constexpr int kMaxPollMs = 60000;

    int model = kThreeDigit; // a Hamlib rotator model number
    int speed = 0; // bit/s on the serial line; 0 lets the model's own rule choose
    int pollMs = kDefaultPollMs; // between position reads
    int offset = 0; // whole degrees, for every controller
    // How far the rotator turns, in its own count; none: the compass 0..360 as ever.
    std::optional<RotatorRange> range;

    bool Hamlib() const { return model != kThreeDigit; }
    friend bool operator==(const RotatorChoice&, const RotatorChoice&) = default;
};

// Reads [Rotator]; a value that does not fit keeps its default and adds a message to problems.
RotatorChoice ReadRotatorChoice(const TIniFile& settings, std::vector<std::string>& problems);
// The five keys, for one write of the file that may store others with them.
std::vector<IniSetting> RotatorChoiceSettings(const RotatorChoice& choice);
// Why the range does not fit the controller, or nullopt: the three digits carry no sign and no
// fourth digit; a Hamlib model's own limits (minAz..maxAz) bound it.
std::optional<std::string> RangeProblem(const RotatorRange& range, int model,
    std::optional<double> minAz = std::nullopt, std::optional<double> maxAz = std::nullopt);

} // namespace zoravek
