// SPDX-License-Identifier: GPL-3.0-or-later
#include "web/state.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace zoravek::web {

namespace {
    // Turns what the window shows, plus one account and the connected names, into the JSON the
    // page draws. Optional values become null when unset, so their keys stay present and an
    // azimuth of 0 differs from no azimuth. The user and role come from the account passed in, so
    // two clients can get different bytes for the same shown state.
    QJsonValue Number(const std::optional<std::int32_t>& value)
    {
        return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
    }

    // Reads the bytes as UTF-8, as fromStdString does.
    QString Q(const std::string& text)
    {
        return QString::fromStdString(text);
    }
} // namespace

QByteArray StateJson(
    const Shown& shown, const Account& who, const std::vector<std::string>& connected)
{
    // Keeps the caller's order; with nobody connected the page gets an empty array, not null.
    QJsonArray names;
    for (const std::string& name : connected)
        names.append(Q(name));
    // Filled only when there is a range; otherwise this empty object is left unused and null is
    // written below.
    QJsonObject range;
    if (shown.range) {
        range.insert(QStringLiteral("from"), shown.range->first);
        range.insert(QStringLiteral("to"), shown.range->second);
    }
    const QJsonObject state {
        { QStringLiteral("azimuth"), Number(shown.azimuth) },
        { QStringLiteral("count"), Number(shown.count) },
        { QStringLiteral("target"), Number(shown.target) },
        { QStringLiteral("moving"), shown.moving },
        { QStringLiteral("status"), Q(shown.status) },
        { QStringLiteral("problem"), Q(shown.problem) },
        { QStringLiteral("controller"), Q(shown.controller) },
        { QStringLiteral("who"), Q(shown.who) },
        { QStringLiteral("user"), Q(who.name) },
        { QStringLiteral("role"), Q(std::string(RoleWord(who.role))) },
        { QStringLiteral("connected"), names },
        { QStringLiteral("map"),
            QJsonObject {
                { QStringLiteral("width"), shown.mapWidth },
                { QStringLiteral("height"), shown.mapHeight },
                { QStringLiteral("antenna"), QJsonArray { shown.antennaX, shown.antennaY } },
                // A double holds every version a run reaches exactly.
                { QStringLiteral("version"), static_cast<double>(shown.mapVersion) },
            } },
        { QStringLiteral("image1"),
            QJsonObject {
                { QStringLiteral("width"), shown.image1Width },
                { QStringLiteral("height"), shown.image1Height },
            } },
        { QStringLiteral("beam"),
            shown.beam ? QJsonValue(*shown.beam) : QJsonValue(QJsonValue::Null) },
        { QStringLiteral("range"), shown.range ? QJsonValue(range) : QJsonValue(QJsonValue::Null) },
    };
    // Compact form has no line breaks or indentation, which keeps the live messages short.
    return QJsonDocument(state).toJson(QJsonDocument::Compact);
}

} // namespace zoravek::web
