// SPDX-License-Identifier: GPL-3.0-or-later
#include "web/command.h"

#include "aim/presets.h"
#include "core/text.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <cmath>
#include <optional>

namespace zoravek::web {

namespace {
    // Farther than any map control reaches, near enough that the click's arithmetic stays small.
    constexpr int kFarthestClick = 32767;

    // The one refusal each of the readers below shares, so the page gets the same text whichever
    // check failed.
    NotACommand NotUnderstood()
    {
        return { Text::tr("Команда не понята") };
    }

    // JSON numbers arrive as doubles, so wholeness is tested by value: 90 and 90.0 pass, 90.5 and
    // the string "90" do not. The range is checked before the cast, because casting a double that
    // does not fit the integer is undefined.
    std::optional<std::int64_t> Whole(const QJsonValue& value, std::int64_t from, std::int64_t to)
    {
        if (!value.isDouble())
            return std::nullopt;
        const double number = value.toDouble();
        if (!std::isfinite(number) || number != std::floor(number) || number < double(from)
            || number > double(to))
            return std::nullopt;
        return static_cast<std::int64_t>(number);
    }

    Command Turn(const QJsonValue& value)
    {
        const auto azimuth = Whole(value, 0, 360);
        if (!azimuth)
            return NotUnderstood();
        // Keeps the 0..359 that TurnCommand promises: 359 stays 359, 360 becomes 0.
        return TurnCommand { static_cast<std::int32_t>(*azimuth % 360) };
    }

    Command Click(const QJsonValue& value)
    {
        const QJsonObject point = value.toObject();
        // Two members here, and both x and y found below, leave no room for a third: {"x": 1, "z":
        // 2} passes this test, but its missing y reads as undefined and Whole refuses it.
        if (!value.isObject() || point.size() != 2)
            return NotUnderstood();
        const auto x = Whole(point.value(QStringLiteral("x")), -kFarthestClick, kFarthestClick);
        const auto y = Whole(point.value(QStringLiteral("y")), -kFarthestClick, kFarthestClick);
        if (!x || !y)
            return NotUnderstood();
        return ClickCommand { static_cast<int>(*x), static_cast<int>(*y) };
    }

    Command Aim(const QJsonObject& object)
    {
        const QJsonValue what = object.value(QStringLiteral("aim"));
        const QJsonValue longPath = object.value(QStringLiteral("long"));
        // A missing "long" reads as undefined and means the short path; a null or a number in its
        // place is refused, not taken for false.
        if (!what.isString() || (!longPath.isUndefined() && !longPath.isBool()))
            return NotUnderstood();
        const std::string text = what.toString().toStdString();
        // Counted in UTF-8 bytes, so a Cyrillic letter uses up two.
        if (text.size() > kPresetTextLength)
            return NotUnderstood();
        return AimCommand { text, longPath.toBool(false) };
    }
} // namespace

Command ReadCommand(std::string_view message)
{
    // Checked before parsing, so an oversized message costs no JSON work.
    if (message.size() > kMaxMessage)
        return NotUnderstood();
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(
        QByteArray(message.data(), static_cast<qsizetype>(message.size())), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return NotUnderstood();
    const QJsonObject object = document.object();
    const auto only = [&](const char* key) {
        return object.size() == 1 && object.contains(QLatin1String(key));
    };
    if (only("azimuth"))
        return Turn(object.value(QStringLiteral("azimuth")));
    if (only("click"))
        return Click(object.value(QStringLiteral("click")));
    if (object.contains(QStringLiteral("aim"))
        && (object.size() == 1 || (object.size() == 2 && object.contains(QStringLiteral("long")))))
        return Aim(object);
    // The value must be the boolean true: {"stop": false} and {"stop": 1} fall through to the
    // refusal.
    if (only("stop") && object.value(QStringLiteral("stop")) == QJsonValue(true))
        return StopCommand {};
    if (only("park") && object.value(QStringLiteral("park")) == QJsonValue(true))
        return ParkCommand {};
    return NotUnderstood();
}

} // namespace zoravek::web
