// SPDX-License-Identifier: GPL-3.0-or-later
// Numbers as typed and as station programs send them: one reading for the network's P, "Цель:",
// the park and the beam width.

#include "core/numbers.h"

#include <gtest/gtest.h>

#include <optional>

namespace zoravek {
namespace {

    // The whole text must be one number: "10deg" and "54 " give nothing rather than the part that
    // could be read. A comma or a point may mark the decimals, but only once and never both.
    // Overflow such as "1e999" is refused, not turned into infinity.
    TEST(Numbers, DecimalsWithAPointOrAComma)
    {
        const struct
        {
            const char* text;
            std::optional<double> value;
        } cases[] = {
            { "54", 54 },
            { "12.5", 12.5 },
            { "12,5", 12.5 },
            { "-10,5", -10.5 },
            { "+1.8e2", 180 },
            { "-0", 0 },
            { "", std::nullopt },
            { "+", std::nullopt },
            { "+-10", std::nullopt },
            { "1,2.3", std::nullopt },
            { "1.2,3", std::nullopt },
            { "1,2,3", std::nullopt },
            { " 54", std::nullopt }, // the caller trims what it reads
            { "54 ", std::nullopt },
            { "10deg", std::nullopt },
            { "0x10", std::nullopt },
            { "nan", std::nullopt },
            { "inf", std::nullopt },
            { "1e999", std::nullopt },
        };
        for (const auto& c : cases)
            EXPECT_EQ(ParseDecimal(c.text), c.value) << '"' << c.text << '"';
    }

    // Rounding comes before wrapping, with halves going away from zero: -179.5 becomes -180 and
    // then 180, while wrapping first would give 180.5 and so 181. The limits apply to the number
    // as requested, so 360.01 is refused although it would round to 360.
    TEST(Numbers, CompassAzimuthOfARequest)
    {
        const struct
        {
            double requested;
            std::optional<std::int32_t> azimuth;
        } cases[] = {
            { 0, 0 },
            { 10.49, 10 },
            { 10.5, 11 },
            { 180.5, 181 },
            { 359.5, 0 },
            { 360, 0 },
            { -0.4, 0 },
            { -90, 270 },
            { -179.5, 180 },
            { -180, 180 },
            { 360.01, std::nullopt },
            { -180.1, std::nullopt },
        };
        for (const auto& c : cases)
            EXPECT_EQ(CompassAzimuth(c.requested), c.azimuth) << c.requested;
    }

} // namespace
} // namespace zoravek
