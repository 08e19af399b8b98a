// SPDX-License-Identifier: GPL-3.0-or-later
// Presets: a stored line read, what is left out and why, which typed text names a preset, what the
// dialog's rows store, and the hint that leads with the preset.

#include "aim/presets.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

using namespace zoravek;

namespace {

std::string Times(std::string_view piece, std::size_t n)
{
    std::string text;
    for (std::size_t i = 0; i < n; ++i)
        text += piece;
    return text;
}

TEST(PresetLines, GoodLinesAndWhatIsWrongWithTheRest)
{
    const struct
    {
        const char* line;
        const char* name; // the preset read, when the problem is empty
        const char* target;
        const char* problem;
    } rows[] = {
        { "Европа,270", "Европа", "270", "" },
        { "  Япония ,  PM95  ", "Япония", "PM95", "" },
        { "Ретранслятор,KO85ux", "Ретранслятор", "KO85ux", "" },
        { "США,W1AW", "США", "W1AW", "" },
        { "Морской,G3ABC/MM", "Морской", "G3ABC/MM", "" }, // a call; its refusal is the hint's
        { "Север,12,5", "Север", "12,5", "" }, // the first comma ends the name
        { "Сидней,-33.9, 151.2", "Сидней", "-33.9, 151.2", "" },
        { "Европа 270", "", "", "нет запятой между именем и целью" },
        { "", "", "", "нет запятой между именем и целью" },
        { " ,270", "", "", "нет имени" },
        { "Европа,", "", "", "нет цели" },
        { "Европа, \t", "", "", "нет цели" },
        { "Европа,Europe", "", "",
            "не понимаю цель «Europe»: нужен азимут (0–360), локатор, позывной или широта и "
            "долгота" },
        { "Юг,400", "", "",
            "не понимаю цель «400»: нужен азимут (0–360), локатор, позывной или "
            "широта и долгота" },
        { "Нигде,ZZ99", "", "",
            "не понимаю цель «ZZ99»: нужен азимут (0–360), локатор, позывной "
            "или широта и долгота" },
        { "Полюс,91 0", "", "",
            "не понимаю цель «91 0»: нужен азимут (0–360), локатор, позывной "
            "или широта и долгота" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.line);
        try {
            const Preset preset = ParsePresetLine(3, row.line);
            EXPECT_EQ(preset, (Preset { 3, row.name, row.target }));
            EXPECT_STREQ("", row.problem);
        } catch (const EPresetError& e) {
            EXPECT_EQ(std::string(e.what()), row.problem);
        }
    }
}

// F1..F8 put a name or a target into "Цель:", which takes 64 characters as its line edit counts
// them: a longer one is refused, never cut.
TEST(PresetLines, NameAndTargetAtMostAsLongAsTheEntryTakes)
{
    const std::string longTarget = "12." + std::string(61, '3'); // 64 characters
    const struct
    {
        std::string name;
        std::string target;
        const char* problem;
    } rows[] = {
        { std::string(64, 'N'), longTarget, "" },
        { Times("Я", 64), "270", "" },
        { Times("😀", 32), "270", "" }, // two each, as the line edit counts them
        { std::string(65, 'N'), "270", "имя длиннее 64 знаков" },
        { Times("Я", 65), "270", "имя длиннее 64 знаков" },
        { Times("😀", 32) + "x", "270", "имя длиннее 64 знаков" },
        { std::string(64, '\xFF') + "x", "270", "имя длиннее 64 знаков" },
        { "Place", longTarget + ", 45.6", "цель длиннее 64 знаков" },
        { "Place", longTarget + "3", "цель длиннее 64 знаков" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name + "," + row.target);
        try {
            const Preset preset = ParsePresetLine(1, row.name + "," + row.target);
            EXPECT_EQ(preset, (Preset { 1, row.name, row.target }));
            EXPECT_STREQ("", row.problem);
        } catch (const EPresetError& e) {
            EXPECT_EQ(std::string(e.what()), row.problem);
        }
    }
    EXPECT_EQ(PresetList::Read({ { "1", "Place," + longTarget + ", 45.6" } }).Problems(),
        (std::vector<std::string> { "1=Place," + longTarget + ", 45.6 — цель длиннее 64 знаков" }));
}

// However many entries are wrong, the message lists a few and counts the rest, and a long entry is
// shown cut, never inside a letter.
TEST(PresetLists, TheMessageListsAFewWrongEntriesAndCountsTheRest)
{
    std::vector<IniKeyValue> section;
    for (int n = 0; n < 12345; ++n)
        section.push_back({ "9", "Далеко " + std::to_string(n) });
    section.push_back({ "1", "x" + Times("Ж", 2000) });
    const PresetList list = PresetList::Read(section);
    ASSERT_EQ(list.Problems().size(), 12346u);
    const std::string& cut = list.Problems().back();
    EXPECT_EQ(cut, "1=x" + Times("Ж", 78) + "… — нет запятой между именем и целью");

    std::string expected = "Направления из [Presets] пропущены:";
    for (int n = 0; n < 10; ++n)
        expected += "\n9=Далеко " + std::to_string(n) + " — ключ должен быть от 1 до 8";
    EXPECT_EQ(PresetProblemsText(list.Problems()), expected + "\n…и ещё 12\u00A0336");
    EXPECT_EQ(PresetProblemsText(std::vector<std::string>(10, "a")),
        "Направления из [Presets] пропущены:\na\na\na\na\na\na\na\na\na\na");
}

TEST(PresetLists, BadEntriesAreLeftOutAndSaidOnceTheGoodOnesStay)
{
    const PresetList list = PresetList::Read({
        { "2", "Япония,PM95" },
        { "9", "Далеко,90" },
        { "01", "Ноль,90" },
        { "1", "Европа,270" },
        { "3", "Без запятой" },
        { "1", "Снова,180" },
        { "4", "ЕВРОПА,200" },
        { "5", "США,W1AW" },
        { "6", "Буквы,Europe" },
    });
    EXPECT_EQ(list.All(),
        (std::vector<Preset> {
            { 1, "Европа", "270" }, { 2, "Япония", "PM95" }, { 5, "США", "W1AW" } }));
    EXPECT_EQ(list.Problems(),
        (std::vector<std::string> {
            "9=Далеко,90 — ключ должен быть от 1 до 8",
            "01=Ноль,90 — ключ должен быть от 1 до 8",
            "3=Без запятой — нет запятой между именем и целью",
            "1=Снова,180 — ключ 1 уже был выше",
            "6=Буквы,Europe — не понимаю цель «Europe»: нужен азимут (0–360), локатор, позывной "
            "или широта и долгота",
            "4=ЕВРОПА,200 — имя «ЕВРОПА» уже у F1",
        }));
    EXPECT_EQ(list.Slot(2)->target, "PM95");
    EXPECT_EQ(list.Slot(3), nullptr);
    EXPECT_EQ(PresetProblemsText({ "a", "b" }), "Направления из [Presets] пропущены:\na\nb");
    EXPECT_EQ(PresetProblemsText({}), "");
    EXPECT_TRUE(PresetList::Read({}).All().empty());
}

// A typed name finds its preset in any letter case; what "Цель:" reads as an azimuth, a locator or
// a position stays that, and a name comes before a callsign.
TEST(PresetLists, TypedNamesAndWhatWinsOverThem)
{
    const PresetList list = PresetList::Read({
        { "1", "Европа,270" },
        { "2", "Ёлки Палки,PM95" },
        { "3", "KO85,KO85ux" },
        { "4", "90,180" },
        { "5", "W1AW,FN31pr" },
        { "6", "Łódź Ÿ,JO91" },
        { "7", "ZZ99,10" },
    });
    ASSERT_TRUE(list.Problems().empty()) << list.Problems().front();
    const struct
    {
        const char* typed;
        int slot; // 0: no preset
    } rows[] = {
        { "Европа", 1 },
        { "  европа ", 1 },
        { "ЕВРОПА", 1 },
        { "Евро", 0 },
        { "Европа 2", 0 },
        { "ёлки палки", 2 },
        { "ko85", 0 }, // a locator
        { "90", 0 }, // an azimuth
        { "w1aw", 5 }, // before the country file
        { "łÓDŹ ÿ", 6 },
        { "zz99", 7 }, // shaped as a locator, but none
        { "", 0 },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.typed);
        const Preset* preset = list.Named(row.typed);
        EXPECT_EQ(preset ? preset->slot : 0, row.slot);
    }
}

TEST(PresetRows, DialogRowsCheckedAndStoredInOneGo)
{
    const std::vector<PresetFields> good = {
        { "Европа", "270" },
        { "", "" },
        { " Япония ", " PM95 " },
        { "", "  " },
    };
    const std::vector<Preset> presets = PresetsFromRows(good);
    EXPECT_EQ(presets, (std::vector<Preset> { { 1, "Европа", "270" }, { 3, "Япония", "PM95" } }));

    const struct
    {
        const char* name;
        std::vector<PresetFields> rows;
        const char* problem;
    } bad[] = {
        { "target missing", { { "Европа", "270" }, { "", "" }, { "Юг", "" } }, "F3: нет цели" },
        { "name missing", { { "", "PM95" } }, "F1: нет имени" },
        { "comma in the name", { { "Юг, дальний", "180" } }, "F1: в имени не должно быть запятой" },
        { "same name", { { "Европа", "270" }, { "европа", "90" } }, "F2: имя «европа» уже у F1" },
        { "no target", { { "Буквы", "Europe" } },
            "F1: не понимаю цель «Europe»: нужен азимут (0–360), локатор, позывной или широта и "
            "долгота" },
    };
    for (const auto& row : bad) {
        SCOPED_TRACE(row.name);
        try {
            PresetsFromRows(row.rows);
            ADD_FAILURE() << "accepted";
        } catch (const EPresetError& e) {
            EXPECT_EQ(std::string(e.what()), row.problem);
        }
    }

    // Every key there is now goes, emptied rows and keys outside 1..8 included; then the presets.
    const std::vector<IniSetting> settings
        = PresetSettings(presets, { { "1", "x,1" }, { "2", "y,2" }, { "9", "z" }, { "1", "w,3" } });
    ASSERT_EQ(settings.size(), 5u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(settings[i].section, "Presets");
        EXPECT_TRUE(settings[i].remove);
    }
    EXPECT_EQ(settings[2].key, "9");
    EXPECT_EQ(settings[3].key, "1");
    EXPECT_EQ(settings[3].value, "Европа,270");
    EXPECT_FALSE(settings[3].remove);
    EXPECT_EQ(settings[4].key, "3");
    EXPECT_EQ(settings[4].value, "Япония,PM95");
    // What is stored reads back as the same presets.
    EXPECT_EQ(PresetList::Read({ { "1", settings[3].value }, { "3", settings[4].value } }).All(),
        presets);
}

// The dialog shows the first line of each key, a wrong one as it stands.
TEST(PresetRows, StoredLinesFillTheirRows)
{
    const std::vector<PresetFields> rows = PresetRows({ { "3", "Без запятой" },
        { "9", "Далеко,90" }, { "1", " Европа , 270 " }, { "1", "x,1" }, { "8", "США,W1AW" } });
    ASSERT_EQ(rows.size(), 8u);
    const std::vector<std::pair<std::string, std::string>> shown
        = { { "Европа", "270" }, { "", "" }, { "Без запятой", "" }, { "", "" }, { "", "" },
              { "", "" }, { "", "" }, { "США", "W1AW" } };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_EQ(rows[i].name, shown[i].first);
        EXPECT_EQ(rows[i].target, shown[i].second);
    }
}

TEST(PresetPlans, HintAndRefusalsLeadWithThePreset)
{
    const Preset europe { 1, "Европа", "270" };
    const AimPlan plan
        = PlanPreset(europe, [](const std::string& target) { return PlanAim(target, "JN58td"); });
    EXPECT_EQ(plan.azimuth, 270);
    EXPECT_EQ(plan.longAzimuth, 90);
    EXPECT_EQ(plan.hint, "Европа (F1) — Азимут 270°; длинный путь 90°");

    // A missing station stays a missing station, so that Enter still asks for it.
    const Preset japan { 2, "Япония", "PM95" };
    EXPECT_THROW(
        {
            try {
                PlanPreset(japan, [](const std::string& target) { return PlanAim(target, ""); });
            } catch (const EStationMissing& e) {
                EXPECT_EQ(std::string(e.what()),
                    "Япония (F2) — Не задан локатор станции: Enter — указать его");
                throw;
            }
        },
        EStationMissing);
    const Preset later { 4, "США", "W1AW" };
    EXPECT_THROW(
        PlanPreset(later, [](const std::string&) -> AimPlan { throw ENotYet("…"); }), ENotYet);
}

} // namespace
