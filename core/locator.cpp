// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/locator.h"

#include "core/text.h"

#include <algorithm>
#include <cmath>

namespace zoravek {

namespace {

    // Each pair of characters divides the cell of the pair before it: field letters A-R (20° by
    // 10°), square digits (2° by 1°), subsquare letters A-X (5' by 2.5'), extended digits (30" by
    // 15").
    struct Level
    {
        char first;
        int count;
        double lonStep;
        double latStep;
    };

    constexpr Level kLevels[] = {
        { 'A', 18, 20.0, 10.0 },
        { '0', 10, 2.0, 1.0 },
        { 'A', 24, 5.0 / 60.0, 2.5 / 60.0 },
        { '0', 10, 0.5 / 60.0, 0.25 / 60.0 },
    };

    char Upper(char c)
    {
        return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }

    [[noreturn]] void Reject(std::string_view locator)
    {
        throw ELocatorError(Text::tr("Неверный локатор: %1", locator));
    }

    // The index of a character within its level, or -1.
    int Index(char c, const Level& level)
    {
        const int i = Upper(c) - level.first;
        return i >= 0 && i < level.count ? i : -1;
    }

    void Check(std::string_view locator)
    {
        if (locator.size() != 4 && locator.size() != 6 && locator.size() != 8)
            Reject(locator);
        for (std::size_t i = 0; i < locator.size(); ++i)
            if (Index(locator[i], kLevels[i / 2]) < 0)
                Reject(locator);
    }

} // namespace

GeoPoint LocatorCentre(std::string_view locator)
{
    Check(locator);
    double lon = -180.0;
    double lat = -90.0;
    const Level* last = nullptr;
    for (std::size_t i = 0; i < locator.size(); i += 2) {
        last = &kLevels[i / 2];
        lon += Index(locator[i], *last) * last->lonStep;
        lat += Index(locator[i + 1], *last) * last->latStep;
    }
    return GeoPoint { lat + last->latStep / 2.0, lon + last->lonStep / 2.0 };
}

std::string CanonicalLocator(std::string_view locator)
{
    Check(locator);
    std::string out(locator);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const char up = Upper(out[i]);
        out[i] = i / 2 == 2 ? static_cast<char>(up - 'A' + 'a') : up;
    }
    return out;
}

std::string LocatorOf(GeoPoint place, int length)
{
    double lon = place.lon + 180.0;
    double lat = place.lat + 90.0;
    std::string out;
    for (int i = 0; i < length / 2 && i < 4; ++i) {
        const Level& level = kLevels[i];
        const int x
            = std::clamp(static_cast<int>(std::floor(lon / level.lonStep)), 0, level.count - 1);
        const int y
            = std::clamp(static_cast<int>(std::floor(lat / level.latStep)), 0, level.count - 1);
        lon -= x * level.lonStep;
        lat -= y * level.latStep;
        const char first = i == 2 ? 'a' : level.first;
        out += static_cast<char>(first + x);
        out += static_cast<char>(first + y);
    }
    return out;
}

} // namespace zoravek
