// SPDX-License-Identifier: GPL-3.0-or-later
#include "aim/presets.h"

#include "core/blanks.h"
#include "core/text.h"
#include "core/utf8.h"

#include <algorithm>
#include <cstdint>
#include <set>

namespace zoravek {

namespace {

    // Lower case of the letters preset names are written in: Latin (with the accented letters of
    // Europe), Greek and Cyrillic. Anything else compares as it is.
    char32_t FoldLetter(char32_t c)
    {
        const auto in = [c](char32_t first, char32_t last) { return c >= first && c <= last; };
        if (in(U'A', U'Z') || (in(0xC0, 0xDE) && c != 0xD7) || (in(0x391, 0x3AB) && c != 0x3A2)
            || in(0x410, 0x42F))
            return c + 0x20;
        if (in(0x400, 0x40F))
            return c + 0x50;
        if (c == 0x178)
            return 0xFF;
        // Upper and lower case side by side: upper on the even code in these runs...
        if ((in(0x100, 0x137) || in(0x14A, 0x177) || in(0x460, 0x481) || in(0x48A, 0x4BF)
                || in(0x4D0, 0x4FF))
            && c % 2 == 0)
            return c + 1;
        // ...and on the odd one in these.
        if ((in(0x139, 0x148) || in(0x179, 0x17E) || in(0x4C1, 0x4CE)) && c % 2 == 1)
            return c + 1;
        return c;
    }

    // The text with its letters folded; two- and three-byte UTF-8 letters are decoded, every
    // other byte (four-byte characters, broken sequences) is kept as it is.
    std::string FoldCase(std::string_view text)
    {
        std::string out;
        out.reserve(text.size());
        for (std::size_t i = 0; i < text.size();) {
            const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
            const auto follows
                = [&](std::size_t k) { return k < text.size() && (byte(k) & 0xC0) == 0x80; };
            const unsigned char lead = byte(i);
            if (lead < 0x80) {
                AppendUtf8(out, FoldLetter(lead));
                ++i;
            } else if ((lead & 0xE0) == 0xC0 && follows(i + 1)) {
                AppendUtf8(out, FoldLetter(char32_t((lead & 0x1F) << 6) | (byte(i + 1) & 0x3F)));
                i += 2;
            } else if ((lead & 0xF0) == 0xE0 && follows(i + 1) && follows(i + 2)) {
                AppendUtf8(out,
                    FoldLetter(char32_t((lead & 0x0F) << 12) | char32_t((byte(i + 1) & 0x3F) << 6)
                        | (byte(i + 2) & 0x3F)));
                i += 3;
            } else {
                out += text[i];
                ++i;
            }
        }
        return out;
    }

    bool ReadsAsPlace(std::string_view text)
    {
        try {
            ParseAim(text);
            return true;
        } catch (const EAimError&) {
            return false;
        }
    }

    // "1".."8" and nothing else: "01" or " 1" is no key of ours.
    int SlotOfKey(std::string_view key)
    {
        if (key.size() == 1 && key[0] >= '1' && key[0] < '1' + kPresetCount)
            return key[0] - '0';
        return 0;
    }

    // Characters as the window's line edits count them: one for a character of the Basic
    // Multilingual Plane, two for one beyond it, one for each byte of a broken sequence.
    std::size_t EditLength(std::string_view text)
    {
        std::size_t length = 0;
        for (std::size_t i = 0; i < text.size();) {
            const auto lead = static_cast<unsigned char>(text[i]);
            const std::size_t bytes = lead >= 0xF0 && lead <= 0xF4 ? 4
                : lead >= 0xE0                                     ? 3
                : lead >= 0xC2 && lead <= 0xDF                     ? 2
                                                                   : 1;
            std::size_t follow = 1;
            while (bytes > 1 && follow < bytes && i + follow < text.size()
                && (static_cast<unsigned char>(text[i + follow]) & 0xC0) == 0x80)
                ++follow;
            if (lead < 0x80 || follow != bytes || bytes == 1) {
                length += 1; // ASCII, or a byte that starts no whole character
                i += 1;
            } else {
                length += bytes == 4 ? 2 : 1;
                i += bytes;
            }
        }
        return length;
    }

    // A wrong entry as the message shows it: whole up to a length a box can show, else its start
    // and "…", never cut inside a character.
    std::string Shown(std::string_view entry)
    {
        constexpr std::size_t kShownBytes = 160;
        if (entry.size() <= kShownBytes)
            return std::string(entry);
        std::size_t end = kShownBytes;
        while (end > 0 && (static_cast<unsigned char>(entry[end]) & 0xC0) == 0x80)
            --end;
        return std::string(entry.substr(0, end)) + "…";
    }

    // A second preset under a name an earlier key already has, letter case aside.
    std::string NameTaken(const Preset& preset, int ownerSlot)
    {
        return Text::tr("имя «%1» уже у %2", preset.name, PresetKey(ownerSlot));
    }

} // namespace

PresetFields SplitPresetLine(std::string_view line)
{
    const std::size_t comma = line.find(',');
    if (comma == std::string_view::npos)
        return PresetFields { std::string(TrimBlanks(line)), {}, false };
    return PresetFields { std::string(TrimBlanks(line.substr(0, comma))),
        std::string(TrimBlanks(line.substr(comma + 1))), true };
}

Preset MakePreset(int slot, std::string_view name, std::string_view target)
{
    name = TrimBlanks(name);
    target = TrimBlanks(target);
    if (name.empty())
        throw EPresetError(Text::tr("нет имени"));
    if (name.find(',') != std::string_view::npos)
        throw EPresetError(Text::tr("в имени не должно быть запятой"));
    if (EditLength(name) > kPresetTextLength)
        throw EPresetError(Text::tr("имя длиннее %1 знаков", kPresetTextLength));
    if (target.empty())
        throw EPresetError(Text::tr("нет цели"));
    if (EditLength(target) > kPresetTextLength)
        throw EPresetError(Text::tr("цель длиннее %1 знаков", kPresetTextLength));
    try {
        CheckAimable(target);
    } catch (const EAimError&) {
        throw EPresetError(Text::tr("не понимаю цель «%1»: нужен азимут (0–360), локатор, позывной "
                                    "или широта и долгота",
            target));
    }
    return Preset { slot, std::string(name), std::string(target) };
}

Preset ParsePresetLine(int slot, std::string_view line)
{
    const PresetFields fields = SplitPresetLine(line);
    if (!fields.comma)
        throw EPresetError(Text::tr("нет запятой между именем и целью"));
    return MakePreset(slot, fields.name, fields.target);
}

std::string PresetKey(int slot)
{
    std::string key = std::to_string(slot);
    key.insert(key.begin(), 'F'); // g++ -O3 warns, wrongly, of an overlap in "F" + text
    return key;
}

std::string PresetTitle(const Preset& preset)
{
    return preset.name + " (" + PresetKey(preset.slot) + ")";
}

PresetList PresetList::Read(const std::vector<IniKeyValue>& section)
{
    PresetList list;
    std::set<int> seen;
    for (const IniKeyValue& entry : section) {
        const std::string shown = Shown(entry.key + "=" + entry.value);
        const int slot = SlotOfKey(entry.key);
        if (slot == 0) {
            list.problems_.push_back(Text::tr("%1 — ключ должен быть от 1 до 8", shown));
            continue;
        }
        if (!seen.insert(slot).second) {
            list.problems_.push_back(Text::tr("%1 — ключ %2 уже был выше", shown, entry.key));
            continue;
        }
        try {
            list.presets_.push_back(ParsePresetLine(slot, entry.value));
        } catch (const EPresetError& e) {
            list.problems_.push_back(
                WithCommentAdvice(Text::tr("%1 — %2", shown, e.what()), entry.value));
        }
    }
    std::sort(list.presets_.begin(), list.presets_.end(),
        [](const Preset& a, const Preset& b) { return a.slot < b.slot; });
    // Names are checked in key order, so that the lower key keeps a name wherever it stands.
    std::vector<Preset> kept;
    for (Preset& preset : list.presets_) {
        const std::string name = FoldCase(preset.name);
        const auto owner = std::find_if(kept.begin(), kept.end(),
            [&](const Preset& other) { return FoldCase(other.name) == name; });
        if (owner != kept.end()) {
            const std::string shown
                = std::to_string(preset.slot) + "=" + preset.name + "," + preset.target;
            list.problems_.push_back(Text::tr("%1 — %2", shown, NameTaken(preset, owner->slot)));
            continue;
        }
        kept.push_back(std::move(preset));
    }
    list.presets_ = std::move(kept);
    return list;
}

const Preset* PresetList::Slot(int slot) const
{
    const auto it = std::find_if(presets_.begin(), presets_.end(),
        [slot](const Preset& preset) { return preset.slot == slot; });
    return it == presets_.end() ? nullptr : &*it;
}

const Preset* PresetList::Named(std::string_view text) const
{
    text = TrimBlanks(text);
    if (text.empty() || presets_.empty() || ReadsAsPlace(text))
        return nullptr;
    const std::string name = FoldCase(text);
    const auto it = std::find_if(presets_.begin(), presets_.end(),
        [&](const Preset& preset) { return FoldCase(preset.name) == name; });
    return it == presets_.end() ? nullptr : &*it;
}

std::string PresetProblemsText(const std::vector<std::string>& problems)
{
    if (problems.empty())
        return {};
    std::string text = Text::tr("Направления из [Presets] пропущены:");
    const std::size_t listed = std::min(problems.size(), kListedPresetProblems);
    for (std::size_t i = 0; i < listed; ++i)
        text += "\n" + problems[i];
    if (problems.size() > listed) {
        text += '\n';
        text += Text::tr(
            "…и ещё %1", Text::Grouped(static_cast<std::int64_t>(problems.size() - listed)));
    }
    return text;
}

std::vector<PresetFields> PresetRows(const std::vector<IniKeyValue>& stored)
{
    std::vector<PresetFields> rows(kPresetCount);
    std::set<int> filled;
    for (const IniKeyValue& entry : stored) {
        const int slot = SlotOfKey(entry.key);
        if (slot != 0 && filled.insert(slot).second)
            rows[slot - 1] = SplitPresetLine(entry.value);
    }
    return rows;
}

std::vector<Preset> PresetsFromRows(const std::vector<PresetFields>& rows)
{
    std::vector<Preset> presets;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const int slot = static_cast<int>(i) + 1;
        if (TrimBlanks(rows[i].name).empty() && TrimBlanks(rows[i].target).empty())
            continue;
        try {
            Preset preset = MakePreset(slot, rows[i].name, rows[i].target);
            const std::string name = FoldCase(preset.name);
            for (const Preset& other : presets) {
                if (FoldCase(other.name) == name)
                    throw EPresetError(NameTaken(preset, other.slot));
            }
            presets.push_back(std::move(preset));
        } catch (const EPresetError& e) {
            throw EPresetError(PresetKey(slot) + ": " + e.what());
        }
    }
    return presets;
}

std::vector<IniSetting> PresetSettings(
    const std::vector<Preset>& presets, const std::vector<IniKeyValue>& stored)
{
    std::vector<IniSetting> settings;
    std::set<std::string> removed;
    for (const IniKeyValue& entry : stored) {
        if (removed.insert(entry.key).second)
            settings.push_back({ kPresetsSection, entry.key, {}, true });
    }
    for (const Preset& preset : presets) {
        settings.push_back(
            { kPresetsSection, std::to_string(preset.slot), preset.name + "," + preset.target });
    }
    return settings;
}

AimPlan PlanPreset(
    const Preset& preset, const std::function<AimPlan(const std::string& target)>& plan)
{
    const std::string title = PresetTitle(preset);
    const auto led = [&title](std::string_view text) { return Text::tr("%1 — %2", title, text); };
    try {
        AimPlan planned = plan(preset.target);
        planned.hint = led(planned.hint);
        return planned;
    } catch (const EStationMissing& e) {
        throw EStationMissing(led(e.what()));
    } catch (const ENotYet& e) {
        throw ENotYet(led(e.what()));
    } catch (const EAimError& e) {
        throw EAimError(led(e.what()));
    }
}

} // namespace zoravek
