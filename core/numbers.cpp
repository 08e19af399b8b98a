// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/numbers.h"

#include <charconv>
#include <cmath>
#include <string>

namespace zoravek {

std::optional<double> ParseDecimal(std::string_view text)
{
    // A plus sign as scanf takes it; a second sign is refused.
    if (!text.empty() && text[0] == '+') {
        text.remove_prefix(1);
        if (!text.empty() && (text[0] == '+' || text[0] == '-'))
            return std::nullopt;
    }
    // Gpredict writes numbers in the user's locale: a decimal comma reads as the point.
    std::string copy(text);
    const std::size_t comma = copy.find(',');
    if (comma != std::string::npos) {
        if (copy.find_first_of(".,", comma + 1) != std::string::npos
            || copy.find('.') != std::string::npos)
            return std::nullopt;
        copy[comma] = '.';
    }
    double value = 0;
    const auto [end, error] = std::from_chars(copy.data(), copy.data() + copy.size(), value);
    if (error != std::errc() || end != copy.data() + copy.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<std::int32_t> CompassAzimuth(double requested)
{
    if (!(requested >= kMinRequestedAzimuth && requested <= kMaxRequestedAzimuth))
        return std::nullopt;
    // Rounded as given, so -179.5 and 180.5 are the same half-way case seen from either side.
    auto azimuth = static_cast<std::int32_t>(std::round(requested));
    if (azimuth < 0)
        azimuth += 360;
    return azimuth == 360 ? 0 : azimuth;
}

} // namespace zoravek
