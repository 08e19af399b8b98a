// SPDX-License-Identifier: GPL-3.0-or-later
// The map's own face: the kilometres of either language, and the labels drawn in the operator's.
#include "core/text.h"
#include "mapmaker/glyphs.h"
#include "core/locator.h"
#include "mapmaker/mapmaker.h"
#include "mapmaker/projection.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>

namespace mm = zoravek::mapmaker;
using zoravek::Language;
using zoravek::LocatorCentre;
using zoravek::Text;

namespace {

QImage Drawn(std::string_view text)
{
    QImage image(40, 12, QImage::Format_RGB32);
    image.fill(Qt::white);
    mm::DrawText(image, 2, 2, text, 1, qRgb(0, 0, 0), qRgb(255, 255, 255));
    return image;
}

std::string EnglishKilometres(const char* source)
{
    return std::string_view(source) == "%1 км" ? "%1 km" : source;
}

TEST(Glyphs, EnglishKilometresHaveSmallLettersOfTheirOwn)
{
    const QImage blank = Drawn("");
    for (const auto& [latin, capital, cyrillic] :
        { std::array { "k", "K", "к" }, std::array { "m", "M", "м" } }) {
        SCOPED_TRACE(latin);
        EXPECT_NE(Drawn(latin), blank);
        EXPECT_NE(Drawn(latin), Drawn(capital));
        EXPECT_NE(Drawn(latin), Drawn(cyrillic));
    }
    EXPECT_EQ(mm::TextWidth("20004 km", 1), mm::TextWidth("20004 км", 1));
}

TEST(Glyphs, OtherSmallLatinLettersAreDrawnAsCapitals)
{
    EXPECT_EQ(Drawn("ts"), Drawn("TS"));
}

TEST(MapLabels, RingsAndRadiusAreLabelledInTheOperatorsLanguage)
{
    const mm::MapRequest request { "KO85km", 400, 5000 };
    const QImage russian = mm::MakeMap(request);
    Text::Use(Language::English, EnglishKilometres);
    const QImage english = mm::MakeMap(request);
    Text::Use(Language::Russian, nullptr);
    EXPECT_NE(english, russian);
    EXPECT_EQ(mm::MakeMap(request), russian);
}

// The scale labels group their thousands as the readout does ("15 000 км", "15,000 km"): the
// grouped label drawn again where the map has it changes no pixel, the ungrouped one does.
TEST(MapLabels, ScaleLabelsGroupTheirThousands)
{
    const mm::MapRequest request { "KO85km", 400, mm::kWholeWorldKm };
    const mm::MapProjection projection(LocatorCentre("KO85km"), 400, mm::kWholeWorldKm);
    const int s = projection.TextScale();
    const int h = mm::TextHeight(s);
    const int ringX = static_cast<int>(projection.Centre().x) + 3 * s;
    const int ringY
        = static_cast<int>(projection.Centre().y - 15'000'000 * projection.Scale()) - h - s;
    const struct
    {
        Language language;
        const char* radius;
        const char* ring;
        const char* ungrouped;
    } rows[] = {
        { Language::Russian, "20\u00A0004 км", "15\u00A0000 км", "15000 км" },
        { Language::English, "20,004 km", "15,000 km", "15000 km" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.ring);
        Text::Use(row.language, EnglishKilometres);
        const QImage map = mm::MakeMap(request);
        Text::Use(Language::Russian, nullptr);
        const auto drawnAgain = [&](int x, int y, std::string_view text) {
            QImage again = map;
            mm::DrawText(again, x, y, text, s, mm::colours::kInk, mm::colours::kHalo);
            return again == map;
        };
        EXPECT_TRUE(drawnAgain(3 * s, 3 * s + h + 3 * s, row.radius)) << "the radius";
        EXPECT_TRUE(drawnAgain(ringX, ringY, row.ring)) << "the ring";
        EXPECT_FALSE(drawnAgain(ringX, ringY, row.ungrouped));
    }
    EXPECT_NE(Drawn(","), Drawn(" "));
    EXPECT_EQ(Drawn("\u00A0"), Drawn(" "));
}

} // namespace
