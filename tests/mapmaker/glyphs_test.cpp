// SPDX-License-Identifier: GPL-3.0-or-later
// The map's own face: the kilometres of either language, and the labels drawn in the operator's.
#include "core/text.h"
#include "mapmaker/glyphs.h"
#include "mapmaker/mapmaker.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>

namespace mm = zoravek::mapmaker;
using zoravek::Language;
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

} // namespace
