// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/locator.h"

#include <gtest/gtest.h>

#include <string>

using zoravek::CanonicalLocator;
using zoravek::ELocatorError;
using zoravek::LocatorCentre;
using zoravek::LocatorOf;

namespace {

struct CentreCase
{
    const char* name;
    const char* locator;
    double lat;
    double lon;
};

// Worked out by hand: a field is 20° by 10° from 180° W and 90° S, a square 2° by 1°, a subsquare
// 5' by 2.5', an extended square 30" by 15"; the station is the middle of the last one given.
const CentreCase kCentres[] = {
    // J=9, N=13: 180 W + 9*20 + 5*2 + 1; 90 S + 13*10 + 8 + 0.5
    { "square", "JN58", 48.5, 11.0 },
    // t=19, d=3: 10° + (19*5 + 2.5)'; 48° + (3*2.5 + 1.25)'
    { "subsquare", "JN58td", 48.0 + 8.75 / 60, 10.0 + 97.5 / 60 },
    // then 2 and 5: 10° + (95 + 2*0.5 + 0.25)'; 48° + (7.5 + 5*0.25 + 0.125)'
    { "extended", "JN58td25", 48.0 + 8.875 / 60, 10.0 + 96.25 / 60 },
    { "lower_case_field_upper_subsquare", "jn58TD", 48.0 + 8.75 / 60, 10.0 + 97.5 / 60 },
    // F=5, N=13, 3, 1, p=15, r=17: 74° W + (15*5 + 2.5)'; 41° N + (17*2.5 + 1.25)'
    { "west_north", "FN31pr", 41.0 + 43.75 / 60, -74.0 + 77.5 / 60 },
    // Q=16, F=5, 5, 6, o=14, d=3: 150° E + (14*5 + 2.5)'; 34° S + (3*2.5 + 1.25)'
    { "east_south", "QF56od", -34.0 + 8.75 / 60, 150.0 + 72.5 / 60 },
    { "first_of_all", "AA00aa00", -90.0 + 0.125 / 60, -180.0 + 0.25 / 60 },
    // R=17, 9, x=23, 9: 178° E + (115 + 4.5 + 0.25)'; 89° N + (57.5 + 2.25 + 0.125)'
    { "last_of_all", "RR99xx99", 89.0 + 59.875 / 60, 178.0 + 119.75 / 60 },
};

void PrintTo(const CentreCase& c, std::ostream* os)
{
    *os << c.name;
}

class LocatorCentreTest : public testing::TestWithParam<CentreCase>
{
};

TEST_P(LocatorCentreTest, IsTheMiddleOfTheSquare)
{
    const auto& c = GetParam();
    const auto p = LocatorCentre(c.locator);
    EXPECT_NEAR(p.lat, c.lat, 1e-9);
    EXPECT_NEAR(p.lon, c.lon, 1e-9);
}

TEST_P(LocatorCentreTest, CentreGivesTheLocatorBack)
{
    const auto& c = GetParam();
    const std::string canonical = CanonicalLocator(c.locator);
    const int length = static_cast<int>(canonical.size());
    EXPECT_EQ(LocatorOf(LocatorCentre(c.locator), length), canonical);
    // A shorter locator is the square that holds it.
    EXPECT_EQ(LocatorOf(LocatorCentre(c.locator), 4), canonical.substr(0, 4));
}

INSTANTIATE_TEST_SUITE_P(Locators, LocatorCentreTest, testing::ValuesIn(kCentres),
    [](const auto& info) { return std::string(info.param.name); });

struct BadCase
{
    const char* name;
    const char* locator;
};

const BadCase kBad[] = {
    { "empty", "" },
    { "field_alone", "JN" },
    { "three", "JN5" },
    { "five", "JN58t" },
    { "seven", "JN58td2" },
    { "nine", "JN58td255" },
    { "ten", "JN58td25aa" },
    { "field_past_R", "SN58" },
    { "letter_for_square_digit", "JNA8" },
    { "digit_for_field_letter", "J158" },
    { "subsquare_past_X", "JN58yd" },
    { "letter_for_extended_digit", "JN58td2a" },
    { "space_inside", "JN 58" },
    { "trailing_space", "JN58td " },
    { "cyrillic_letters", "ЈН58" },
};

void PrintTo(const BadCase& c, std::ostream* os)
{
    *os << c.name;
}

class BadLocatorTest : public testing::TestWithParam<BadCase>
{
};

TEST_P(BadLocatorTest, IsRefusedWithTheLocatorInTheMessage)
{
    const std::string locator = GetParam().locator;
    try {
        LocatorCentre(locator);
        FAIL() << "accepted " << locator;
    } catch (const ELocatorError& e) {
        EXPECT_EQ(std::string(e.what()), "Неверный локатор: " + locator);
    }
    EXPECT_THROW(CanonicalLocator(locator), ELocatorError);
}

INSTANTIATE_TEST_SUITE_P(Locators, BadLocatorTest, testing::ValuesIn(kBad),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LocatorOf, EdgesOfTheWorldStayInItsSquares)
{
    EXPECT_EQ(LocatorOf({ -90.0, -180.0 }, 8), "AA00aa00");
    EXPECT_EQ(LocatorOf({ 90.0, 180.0 }, 8), "RR99xx99");
    // The corner of a square belongs to the square north-east of it.
    EXPECT_EQ(LocatorOf({ 48.0, 10.0 }, 6), "JN58aa");
    EXPECT_EQ(LocatorOf({ 47.999999, 9.999999 }, 6), "JN47xx");
}

TEST(CanonicalLocator, FieldUpperSubsquareLower)
{
    EXPECT_EQ(CanonicalLocator("jn58TD25"), "JN58td25");
    EXPECT_EQ(CanonicalLocator("ko85"), "KO85");
    EXPECT_EQ(CanonicalLocator("Ko85Ts"), "KO85ts");
}

} // namespace
