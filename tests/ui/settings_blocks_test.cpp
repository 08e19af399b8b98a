// SPDX-License-Identifier: GPL-3.0-or-later
// The settings blocks the README shows, pasted into options.ini as they stand and read by the
// program's own readers; and what a refused value says about the key and an inline comment.

#include "aim/presets.h"
#include "hamlib/choice.h"
#include "net/listen.h"
#include "settings/inifile.h"
#include "ui/form1.h"
#include "web/webconfig.h"

#include "tests/support/files.h"
#include "tests/support/station_fakes.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace zoravek;
using namespace zoravek::testing;

namespace {

// Feeds settings text to the program's readers through options.ini files in a temporary folder and
// checks what they accept and how they word a refusal. The README test cuts the indented blocks
// out, writes one at a time over the same file, and asks the readers about each key that Keys
// finds in it. The other tests write faulty or edge values and compare the messages, the values
// taken instead and the range. Each file must be written and closed before a TIniFile is opened on
// it. This sentence of advice is shared because it must end a refusal only when the value carries
// a semicolon.
const std::string kCommentAdvice = "Комментарий после «;» пишется на отдельной строке.";

// Each indented block of the README that starts with a [Section] line, without its indent.
std::vector<std::string> SettingsBlocks(const std::string& readme)
{
    std::vector<std::string> blocks;
    std::istringstream lines(readme);
    std::string line;
    bool inBlock = false;
    while (std::getline(lines, line)) {
        // rfind with position 0 can match only at the start, so this is a prefix test. An empty
        // line has no indent and therefore ends the block.
        const bool indented = line.rfind("    ", 0) == 0;
        if (!indented) {
            inBlock = false;
            continue;
        }
        const std::string text = line.substr(4);
        // Only the first [Section] line of an indented run opens a block. A later one stays in the
        // same block, so sections shown together are pasted together. Indented text before any
        // such line, a shell command for instance, is skipped.
        if (!inBlock && text.rfind("[", 0) == 0) {
            blocks.emplace_back();
            inBlock = true;
        }
        if (inBlock)
            blocks.back() += text + "\n";
    }
    return blocks;
}

// Every key of the text, by section, in the order written.
std::vector<std::pair<std::string, std::string>> Keys(const std::string& block)
{
    std::vector<std::pair<std::string, std::string>> keys;
    std::istringstream lines(block);
    std::string line, section;
    while (std::getline(lines, line)) {
        // For "[Web]" the bracket is found at 4, so substr(1, 3) gives "Web". The section holds
        // for the keys that follow until the next header.
        if (line.rfind("[", 0) == 0)
            section = line.substr(1, line.find(']') - 1);
        else if (line.rfind(";", 0) != 0 && line.find('=') != std::string::npos)
            keys.emplace_back(section, line.substr(0, line.find('=')));
    }
    return keys;
}

// Every block reads without a refusal, and no value holds a comment meant for the operator.
TEST(ReadmeSettings, EveryBlockPastesIntoOptionsIniAsItStands)
{
    const std::string readme = ReadFile(ZORAVEK_SOURCE_DIR "/README.md");
    ASSERT_FALSE(readme.empty());
    const std::vector<std::string> blocks = SettingsBlocks(readme);
    TempFolder dir("readme");
    std::set<std::string> sections;
    for (const std::string& block : blocks) {
        SCOPED_TRACE(block);
        const std::string path = (dir.Path() / "options.ini").string();
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the reader below opens the file. Truncating keeps keys of the previous block out
        // of this one.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << block;
        const TIniFile ini(path);
        for (const auto& [section, key] : Keys(block)) {
            SCOPED_TRACE(section + " " + key);
            sections.insert(section);
            const auto value = ini.ReadValue(section, key);
            // Fatal, because the checks below dereference the value.
            ASSERT_TRUE(value.has_value());
            EXPECT_EQ(value->find(';'), std::string::npos) << *value;
            // The two keys left out are not read as addresses; any other [Network] key the README
            // shows has to parse as one.
            if (section == "Network" && key != "WsjtxFollow" && key != "N1mmRotor") {
                EXPECT_NO_THROW(rotctl::ParseListen(*value, key)) << *value;
            }
            if (section == "Web" && key == "Listen") {
                EXPECT_NO_THROW(web::CheckWebListen(*value)) << *value;
            }
            if (section == "Rotator" && key == "Park") {
                EXPECT_TRUE(ParkSetting(*value).has_value()) << *value;
            }
        }
        // Fresh for each block, so a complaint is reported under the block traced above.
        std::vector<std::string> problems;
        ReadRotatorChoice(ini, problems);
        EXPECT_EQ(problems, std::vector<std::string> {});
        EXPECT_EQ(
            PresetList::Read(ini.ReadSection("Presets")).Problems(), std::vector<std::string> {});
        ToldListener told;
        DrawnMap map;
        Station station(told, map, [] { return MapPoint {}; });
        // Both calls are expected to return nothing for each block, also for one that sets the
        // keys they read.
        EXPECT_EQ(station.ReadPark(ini), std::nullopt);
        EXPECT_EQ(station.ReadSafety(ini), std::nullopt);
    }
    // Without this the test would pass on a README in which no block was found, since the loop
    // above would not run at all.
    for (const char* section : { "Network", "Station", "Rotator", "Presets", "Web" })
        EXPECT_TRUE(sections.count(section)) << "the README shows no [" << section << "] block";
}

// A refusal names the key it read, gives an example for that key, and when the value holds " ;"
// says where comments go.
TEST(ReadmeSettings, RefusalNamesItsKeyAndSaysWhereCommentsGo)
{
    // Rows without a semicolon expect no advice about comments, rows with one expect it at the
    // end. The tab in the last row shows that the advice does not depend on a space before the
    // semicolon. The example port follows the key: 4533 for Listen, 2237 for Wsjtx.
    const struct
    {
        const char* key;
        const char* value;
        std::string message;
    } addresses[] = {
        { "Listen", "4533",
            "неверный адрес «4533» в [Network] Listen: нужно АДРЕС:ПОРТ, например "
            "127.0.0.1:4533" },
        { "Wsjtx", "127.0.0.1:2237        ; WSJT-X or JTDX",
            "неверный адрес «127.0.0.1:2237        ; WSJT-X or JTDX» в [Network] Wsjtx: нужно "
            "АДРЕС:ПОРТ, например 127.0.0.1:2237. "
                + kCommentAdvice },
        { "N1mm", "12040",
            "неверный адрес «12040» в [Network] N1mm: нужно АДРЕС:ПОРТ, например "
            "127.0.0.1:12040" },
        { "N1mmHeading", "127.0.0.1:13010\t; heading",
            "неверный адрес «127.0.0.1:13010\t; heading» в [Network] N1mmHeading: нужно "
            "АДРЕС:ПОРТ, например 127.0.0.1:13010. "
                + kCommentAdvice },
    };
    for (const auto& row : addresses) {
        SCOPED_TRACE(row.key);
        try {
            rotctl::ParseListen(row.value, row.key);
            // Reached only if nothing was thrown; otherwise an accepted value would pass
            // unnoticed.
            ADD_FAILURE() << "accepted";
        } catch (const Exception& e) {
            EXPECT_EQ(e.what(), row.message);
        }
    }

    TempFolder dir("refusal");
    const std::string path = (dir.Path() / "options.ini").string();
    // Model and the preset carry an inline comment, while Poll is merely out of range, so one file
    // covers refusals with and without the advice.
    std::ofstream(path, std::ios::binary) << "[Rotator]\n"
                                             "Model=603      ; Hamlib's model number\n"
                                             "Poll=5\n"
                                             "[Presets]\n"
                                             "1=Европа,270 ; west\n";
    const TIniFile ini(path);
    std::vector<std::string> problems;
    ReadRotatorChoice(ini, problems);
    // The vectors are compared whole, so the order matters as well: Model is reported before Poll.
    // Each message ends its complaint with the value used instead, 0 and 250.
    EXPECT_EQ(problems,
        (std::vector<std::string> {
            "Настройка [Rotator] Model=603      ; Hamlib's model number не подходит: нужно целое "
            "число от 0 до 99999999. Взято 0. "
                + kCommentAdvice,
            "Настройка [Rotator] Poll=5 не подходит: нужно целое число от 20 до 60000. Взято "
            "250." }));
    const auto presets = PresetList::Read(ini.ReadSection("Presets")).Problems();
    // Fatal, since the next line indexes the first message.
    ASSERT_EQ(presets.size(), 1u);
    EXPECT_NE(presets[0].find(". " + kCommentAdvice), std::string::npos) << presets[0];
}

// The range is read as the controller can count it; one that does not fit leaves the compass.
TEST(RotatorRangeSetting, ReadAsTheControllerCounts)
{
    // An empty optional stands for the plain compass, which the messages give as 0..360. The same
    // -180..180 is taken with Model=601 and refused without a model, because three digits cannot
    // carry the sign.
    const struct
    {
        const char* name;
        const char* section;
        std::optional<RotatorRange> range;
        std::string problem;
    } rows[] = {
        { "none", "[Rotator]\n", std::nullopt, "" },
        { "Yaesu on the three digits", "[Rotator]\nRange=0..450\n", RotatorRange { 0, 450 }, "" },
        { "a stop at south on Hamlib", "[Rotator]\nModel=601\nRange=-180..180\n",
            RotatorRange { -180, 180 }, "" },
        { "three digits carry no sign", "[Rotator]\nRange=-180..180\n", std::nullopt,
            "Настройка [Rotator] Range=-180..180 не подходит: трёхзначный протокол считает от "
            "000 до 999. Взято 0..360." },
        { "not a range", "[Rotator]\nRange=450\n", std::nullopt,
            "Настройка [Rotator] Range=450 не подходит: нужно ОТ..ДО, например 0..450 или "
            "-180..540. Взято 0..360." },
    };
    TempFolder dir("range");
    const std::string path = (dir.Path() / "options.ini").string();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row replaces the file of the row before, so a Model or Range left from it cannot
        // affect the result.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << row.section;
        std::vector<std::string> problems;
        const RotatorChoice choice = ReadRotatorChoice(TIniFile(path), problems);
        EXPECT_EQ(choice.range, row.range);
        EXPECT_EQ(problems,
            row.problem.empty() ? std::vector<std::string> {}
                                : std::vector<std::string> { row.problem });
    }
    // The range asked for is -180..540 and the last two arguments are the model's own limits. 540
    // lies beyond 450, so the message quotes those limits and not the range asked for.
    EXPECT_EQ(RangeProblem(RotatorRange { -180, 540 }, 603, -180.0, 450.0),
        "модель поворачивается только в пределах -180..450");
}

} // namespace
