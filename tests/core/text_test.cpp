// SPDX-License-Identifier: GPL-3.0-or-later
// The language the desktop asks for, and texts filled and grouped in the chosen language.
#include "core/text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace zoravek {
namespace {

    struct DesktopCase
    {
        const char* name;
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        const char* language;
        Language expected;
    };

    class DesktopLanguageTest : public ::testing::TestWithParam<DesktopCase>
    {
    };

    TEST_P(DesktopLanguageTest, Chosen)
    {
        const DesktopCase& c = GetParam();
        EXPECT_EQ(DesktopLanguage(c.lcAll, c.lcMessages, c.lang, c.language), c.expected);
    }

    constexpr auto ru = Language::Russian;
    constexpr auto en = Language::English;

    INSTANTIATE_TEST_SUITE_P(Environment, DesktopLanguageTest,
        ::testing::Values(DesktopCase { "Unset", nullptr, nullptr, nullptr, nullptr, ru },
            DesktopCase { "EmptyValues", "", "", "", "", ru },
            DesktopCase { "C", nullptr, nullptr, "C", nullptr, ru },
            DesktopCase { "CUtf8", nullptr, nullptr, "C.UTF-8", nullptr, ru },
            DesktopCase { "Posix", "POSIX", nullptr, "en_US.UTF-8", nullptr, ru },
            DesktopCase { "Russian", nullptr, nullptr, "ru_RU.UTF-8", nullptr, ru },
            DesktopCase { "English", nullptr, nullptr, "en_US.UTF-8", nullptr, en },
            DesktopCase { "GermanHasNoTranslation", nullptr, nullptr, "de_DE.UTF-8", nullptr, en },
            DesktopCase { "LcAllBeatsLang", "en_GB.UTF-8", nullptr, "ru_RU.UTF-8", nullptr, en },
            DesktopCase { "LcAllRussianBeatsEnglishLang", "ru_RU.UTF-8", nullptr, "en_US.UTF-8",
                nullptr, ru },
            DesktopCase {
                "LcMessagesBeatsLang", nullptr, "en_US.UTF-8", "ru_RU.UTF-8", nullptr, en },
            DesktopCase { "LanguageBeatsTheLocale", nullptr, nullptr, "ru_RU.UTF-8", "en", en },
            DesktopCase {
                "LanguageRussianOverEnglish", nullptr, nullptr, "en_US.UTF-8", "ru_RU", ru },
            DesktopCase { "LanguageFirstTranslatedChoice", nullptr, nullptr, "en_US.UTF-8",
                "de:fr:ru:en", ru },
            DesktopCase { "LanguageWithoutTranslationLeavesTheLocale", nullptr, nullptr,
                "ru_RU.UTF-8", "de", ru },
            DesktopCase { "LanguageIgnoredUnderC", "C", nullptr, nullptr, "en", ru },
            DesktopCase { "LanguageIgnoredWithoutLocale", nullptr, nullptr, nullptr, "en", ru }),
        [](const auto& info) { return std::string(info.param.name); });

    TEST(LanguageCode, OnlyRuAndEnAreLanguages)
    {
        Language language = Language::English;
        EXPECT_TRUE(ParseLanguage("RU", language));
        EXPECT_EQ(language, Language::Russian);
        EXPECT_TRUE(ParseLanguage("en", language));
        EXPECT_EQ(language, Language::English);
        for (const char* bad : { "", "de", "english", "ru_RU", " en" })
            EXPECT_FALSE(ParseLanguage(bad, language)) << bad;
    }

    std::string Pretend(const char* source)
    {
        return std::string(source) == "Нет прав на %1" ? "No access to %1" : source;
    }

    class TextTest : public ::testing::Test
    {
    protected:
        void TearDown() override { Text::Use(Language::Russian, nullptr); }
    };

    TEST_F(TextTest, FillsPiecesInOnePass)
    {
        EXPECT_EQ(Text::Fill("%2 и %1", { "a", "b" }), "b и a");
        EXPECT_EQ(Text::Fill("%1", { "%2" }), "%2");
        EXPECT_EQ(Text::Fill("100% и %3", { "a" }), "100% и %3");
        EXPECT_EQ(Text::tr("Скорость %1 бит/с", 9600), "Скорость 9600 бит/с");
    }

    TEST_F(TextTest, TranslatesAndGroupsInTheChosenLanguage)
    {
        EXPECT_EQ(Text::tr("Нет прав на %1", "/dev/ttyUSB0"), "Нет прав на /dev/ttyUSB0");
        EXPECT_EQ(Text::Grouped(7475), "7\u00A0475");
        EXPECT_EQ(Text::Grouped(-1234567), "-1\u00A0234\u00A0567");
        EXPECT_EQ(
            Text::Grouped(INT64_MIN), "-9\u00A0223\u00A0372\u00A0036\u00A0854\u00A0775\u00A0808");
        // Russian never asks the translator.
        Text::Use(Language::Russian, Pretend);
        EXPECT_EQ(Text::tr("Нет прав на %1", "x"), "Нет прав на x");
        Text::Use(Language::English, Pretend);
        EXPECT_EQ(Text::tr("Нет прав на %1", "/dev/ttyUSB0"), "No access to /dev/ttyUSB0");
        EXPECT_EQ(Text::Grouped(7475), "7,475");
        EXPECT_EQ(Text::Grouped(999), "999");
        EXPECT_EQ(Text::Grouped(20004), "20,004");
    }

    // A translation stands only with the pieces of its source, each as often: one that repeats a
    // piece thousands of times would otherwise fill memory with a long port name.
    std::string Mistranslate(const char* source)
    {
        const std::string_view text = source;
        std::string many;
        for (int i = 0; i < 20000; ++i)
            many += "%1";
        if (text == "Порт %1")
            return many;
        if (text == "Порт %1 занят")
            return "Port %2 busy";
        if (text == "Порт %1 закрыт")
            return "Port closed";
        if (text == "%1 и %2")
            return "%2 and %1";
        if (text == "%1 или %1")
            return "%1 or %1";
        return "100% %1";
    }

    TEST_F(TextTest, ATranslationWithOtherPiecesThanItsSourceIsNotUsed)
    {
        Text::Use(Language::English, Mistranslate);
        const std::string port(5000, 'p');
        EXPECT_EQ(Text::tr("Порт %1", port), "Порт " + port);
        EXPECT_EQ(Text::tr("Порт %1 занят", "a"), "Порт a занят");
        EXPECT_EQ(Text::tr("Порт %1 закрыт", "a"), "Порт a закрыт");
        EXPECT_EQ(Text::tr("%1 и %2", "a", "b"), "b and a");
        EXPECT_EQ(Text::tr("%1 или %1", "a"), "a or a");
        EXPECT_EQ(Text::tr("100% %1", "a"), "100% a");
    }

} // namespace
} // namespace zoravek
