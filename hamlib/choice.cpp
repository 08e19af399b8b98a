// SPDX-License-Identifier: GPL-3.0-or-later
#include "hamlib/choice.h"

#include "core/protocol.h"
#include "core/text.h"

#include <optional>

namespace zoravek {

namespace {
    const char* const kSection = "Rotator";

    // The key's whole number within [low, high]; absent or empty leaves value as it is.
    void ReadWhole(const TIniFile& settings, const char* key, int low, int high, int& value,
        std::vector<std::string>& problems)
    {
        const std::string text = settings.ReadSetting(kSection, key, "");
        if (text.empty())
            return;
        const std::optional<std::int32_t> read = TryStrToInt(text);
        if (read && *read >= low && *read <= high) {
            value = *read;
            return;
        }
        problems.push_back(WithCommentAdvice(
            Text::tr("Настройка [Rotator] %1=%2 не подходит: нужно целое число от %3 "
                     "до %4. Взято %5.",
                key, text, low, high, value),
            text));
    }
} // namespace

std::string RotatorChoice::ThreeDigitName()
{
    return Text::tr("трёхзначный протокол");
}

RotatorChoice ReadRotatorChoice(const TIniFile& settings, std::vector<std::string>& problems)
{
    RotatorChoice choice;
    ReadWhole(settings, "Model", 0, 99999999, choice.model, problems);
    ReadWhole(settings, "Speed", 0, 10000000, choice.speed, problems);
    ReadWhole(settings, "Poll", RotatorChoice::kMinPollMs, RotatorChoice::kMaxPollMs, choice.pollMs,
        problems);
    ReadWhole(settings, "Offset", -359, 359, choice.offset, problems);
    const std::string range = settings.ReadSetting(kSection, "Range", "");
    if (!range.empty()) {
        const auto read = ParseRange(range);
        const auto problem = read ? RangeProblem(*read, choice.model)
                                  : Text::tr("нужно ОТ..ДО, например 0..450 или -180..540");
        if (problem)
            problems.push_back(WithCommentAdvice(
                Text::tr(
                    "Настройка [Rotator] Range=%1 не подходит: %2. Взято 0..360.", range, *problem),
                range));
        else
            choice.range = read;
    }
    return choice;
}

std::vector<IniSetting> RotatorChoiceSettings(const RotatorChoice& choice)
{
    return { { kSection, "Model", IntToStr(choice.model) },
        { kSection, "Speed", IntToStr(choice.speed) },
        { kSection, "Poll", IntToStr(choice.pollMs) },
        { kSection, "Offset", IntToStr(choice.offset) },
        { kSection, "Range", choice.range ? RangeText(*choice.range) : std::string() } };
}

std::optional<std::string> RangeProblem(
    const RotatorRange& range, int model, std::optional<double> minAz, std::optional<double> maxAz)
{
    if (model == RotatorChoice::kThreeDigit && (range.from < 0 || range.to > 999))
        return Text::tr("трёхзначный протокол считает от 000 до 999");
    if (minAz && maxAz && (range.from < *minAz || range.to > *maxAz))
        return Text::tr("модель поворачивается только в пределах %1..%2", static_cast<int>(*minAz),
            static_cast<int>(*maxAz));
    return std::nullopt;
}

} // namespace zoravek
