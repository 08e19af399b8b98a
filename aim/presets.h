// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Presets: the operator's favourite directions, named, on F1..F8. [Presets] in options.ini holds
// them as "1=Европа,270": the name before the first comma, the target after it, aimed exactly as
// "Цель:" aims the same text. No widgets: the window and its dialog use it.

#include "aim/aim.h"
#include "core/errors.h"
#include "core/settingpairs.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zoravek {

inline constexpr int kPresetCount = 8;
inline constexpr const char* kPresetsSection = "Presets";
// As many characters as "Цель:" takes: F1..F8 fill it with a preset's name or its target, so a
// longer one would be aimed at cut. Counted as the window's line edits count them.
inline constexpr std::size_t kPresetTextLength = 64;
// The entries left out that the one message lists; any more are counted.
inline constexpr std::size_t kListedPresetProblems = 10;

// A stored line or a dialog's row that cannot be a preset; its text says why.
class EPresetError : public Exception
{
public:
    using Exception::Exception;
};

struct Preset
{
    int slot = 0; // 1..8: its key in [Presets] and its F-key
    std::string name;
    std::string target;

    bool operator==(const Preset&) const = default;
};

// A line as stored, split: the name before the first comma and the target after it, each trimmed.
// Without a comma the whole line is the name.
struct PresetFields
{
    std::string name;
    std::string target;
    bool comma = false;
};
PresetFields SplitPresetLine(std::string_view line);

// A preset from its name and target as typed or stored; throws EPresetError when either is empty
// or longer than kPresetTextLength, the name holds a comma (it would end at it when read back), or
// the target aims at nothing.
Preset MakePreset(int slot, std::string_view name, std::string_view target);
// The same from a stored line; throws EPresetError.
Preset ParsePresetLine(int slot, std::string_view line);

// "F1".
std::string PresetKey(int slot);
// "Европа (F1)": how the hint and the messages name a preset.
std::string PresetTitle(const Preset& preset);

// The good presets of [Presets] and why each of the others was left out.
class PresetList
{
public:
    PresetList() = default;
    // section: [Presets] as read, in the file's order. Left out: a key that is not 1..8, a key
    // given again (the first counts, as a single read of it takes the first), a line that is no
    // preset, a name another preset already has (the lower key keeps it).
    static PresetList Read(const std::vector<IniKeyValue>& section);

    const std::vector<Preset>& All() const { return presets_; }
    // One line per entry left out: "5=Европа — нет запятой между именем и целью"; an entry too
    // long to be read in a message is shown cut, ending in "…".
    const std::vector<std::string>& Problems() const { return problems_; }
    // The preset on that key, or null.
    const Preset* Slot(int slot) const;
    // The preset whose whole name the text is, in any letter case, or null. Text that "Цель:"
    // reads as an azimuth, a locator or a position stays that, so a preset named "90" or "KO85"
    // is reached by its key only; any other name comes before a callsign: the operator's own word
    // beats the country file.
    const Preset* Named(std::string_view text) const;

private:
    std::vector<Preset> presets_; // by key
    std::vector<std::string> problems_;
};

// The one message for the entries left out, or empty when there are none: the first
// kListedPresetProblems of them, and how many more there are.
std::string PresetProblemsText(const std::vector<std::string>& problems);

// [Presets] as stored, as the dialog shows it: eight rows, row i from the first line of key i + 1,
// a wrong line as it is so that it can be put right.
std::vector<PresetFields> PresetRows(const std::vector<IniKeyValue>& stored);

// The dialog's rows, row i for key i + 1; a row with neither name nor target is no preset.
// Raises EPresetError naming the first wrong row ("F3: нет цели") or a name given twice.
std::vector<Preset> PresetsFromRows(const std::vector<PresetFields>& rows);

// What storing the presets writes, all in one replace: every key [Presets] holds now is taken out
// (an emptied row, a key outside 1..8, a repeat), then each preset is written in key order.
std::vector<IniSetting> PresetSettings(
    const std::vector<Preset>& presets, const std::vector<IniKeyValue>& stored);

// What Enter does with a preset: its target planned, and the hint, or the refusal, led by the
// preset's title ("Европа (F1) — Азимут 270°; длинный путь 90°"). A refusal keeps its kind, so a
// missing station is still asked for.
AimPlan PlanPreset(
    const Preset& preset, const std::function<AimPlan(const std::string& target)>& plan);

} // namespace zoravek
