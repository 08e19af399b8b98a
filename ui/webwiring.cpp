// SPDX-License-Identifier: GPL-3.0-or-later
// The web page: a second view of the window's station. The window tells it what it shows and
// carries out its commands as a program's; the plugin that serves it (and Qt Network with it) is
// loaded only when [Web] Listen or --web asks.

#include "form1.h"
#include "formwebhost.h"

#include "aimentry.h"
#include "beamwedge.h"
#include "core/errors.h"
#include "core/geometry.h"
#include "errorbox.h"
#include "pointerreadout.h"
#include "qtext.h"
#include "translation/translation.h"
#include "web/loader.h"
#include "web/webhost.h"

#include <QBuffer>
#include <QLabel>

#include <algorithm>
#include <cmath>

namespace zoravek {

// Lets a web page see and command the station that the desktop window drives. Show copies the
// window's labels, map, aim and presets into one plain snapshot, while Turn, Click, Aim, Stop and
// Park act on the station and hand back an Outcome whose message is empty on success. News of a
// change goes out through one callback, which Changed stores in the form and TForm1::WebChanged
// calls. WireWeb creates the host and passes it to the plugin that serves it. The host reads live
// widgets, so its calls belong on the GUI thread.
web::Shown FormWebHost::Show() const
{
    const Station& station = *form_.station_;
    web::Shown shown;
    shown.azimuth = station.ReportedAzimuth();
    shown.count = station.ReportedCount();
    shown.moving = station.Tracking().moving != 0;
    // Target and click point are filled in only during a move; otherwise they keep the defaults of
    // web::Shown, so check moving before using them.
    if (shown.moving) {
        shown.target = station.Tracking().targetAzimuth;
        // Whole pixels, as the window draws the line to it.
        const MapPoint click = station.Tracking().clickPoint;
        shown.click = std::pair(static_cast<int>(click.x), static_cast<int>(click.y));
    }
    shown.status = form_.Label1->text().toStdString();
    shown.problem = form_.Label2->text().toStdString();
    shown.controller = ControllerState(station);
    shown.who = form_.lastNotice_;
    const QImage& map = form_.Map.Unmarked();
    shown.mapWidth = map.width();
    shown.mapHeight = map.height();
    // QImage gives changed contents a new cache key, so comparing this number is enough to notice
    // another map; 0 means there is none.
    shown.mapVersion = map.isNull() ? 0 : static_cast<std::uint64_t>(map.cacheKey());
    const TImage& image = *form_.Image1;
    shown.image1Width = image.width();
    shown.image1Height = image.height();
    // The lines start at the antenna: the control's centre less the picture's offset.
    const MapPoint centre = MapCentre(image.width(), image.height());
    // Turns control coordinates into picture coordinates: a centre at x = 250 with an offset of 20
    // gives antennaX = 230.
    const QPoint offset = image.Offset();
    shown.antennaX = static_cast<int>(centre.x) - offset.x();
    shown.antennaY = static_cast<int>(centre.y) - offset.y();
    if (form_.Beam && form_.Beam->Width() > 0)
        shown.beam = static_cast<int>(std::lround(form_.Beam->Width()));
    if (const auto& range = station.Range())
        shown.range = std::pair(range->from, range->to);
    shown.offset = station.Tracking().offset;
    if (form_.TargetEntry)
        for (const Preset& preset : form_.TargetEntry->Presets.All())
            shown.presets.push_back({ preset.slot, preset.name, preset.target });
    // Puts the presets in slot order, whatever order All() gives them in.
    std::sort(shown.presets.begin(), shown.presets.end(),
        [](const auto& a, const auto& b) { return a.slot < b.slot; });
    return shown;
}

std::string FormWebHost::MapPng() const
{
    const QImage& map = form_.Map.Unmarked();
    if (map.isNull())
        return {};
    // Encoded once per map: every browser asks for the same picture.
    if (pngKey_ != map.cacheKey()) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        map.save(&buffer, "PNG");
        png_ = bytes.toStdString();
        // The key is stored with the bytes it belongs to; update both together, or a later call
        // would return the picture of an earlier map.
        pngKey_ = map.cacheKey();
    }
    return png_;
}

// Following the sky ends before the station is asked, so it stays ended even when the turn is
// refused. The station answers only yes or no; Refused finds the words.
web::Outcome FormWebHost::Turn(std::int32_t azimuth, const std::string& who)
{
    form_.StopFollowingSky();
    if (!form_.station_->Turn(azimuth, std::nullopt, who))
        return Refused();
    return {};
}

web::Outcome FormWebHost::Click(int x, int y, const std::string& who)
{
    form_.StopFollowingSky();
    Station& station = *form_.station_;
    const MapPoint centre = MapCentre(form_.Image1->width(), form_.Image1->height());
    // The exact centre has no direction: nothing happens, as in the window.
    const bool somewhere = !(float(x) == centre.x && float(y) == centre.y);
    try {
        station.Click(x, y);
    } catch (const Exception& e) {
        // Nobody at the desk clicked: the status line, never a box.
        station.Trouble(e.what());
        return { e.what(), {} };
    }
    // Tracking is read after Click has set the new aim, so for "op1" and a target of 120 the
    // notice reads "op1 → 120°".
    if (somewhere)
        station.Aimed(who + " → " + std::to_string(station.Tracking().targetAzimuth) + "°");
    form_.WebChanged();
    return {};
}

// The text is planned before anything is touched, so a target that cannot be understood leaves the
// antenna and the sky following as they were. The hint is attached even when Turn refuses.
web::Outcome FormWebHost::Aim(const std::string& what, bool longPath, const std::string& who)
{
    if (!form_.TargetEntry)
        return { Text::tr("Команда не понята"), {} };
    AimPlan plan;
    try {
        plan = form_.TargetEntry->PlanQuietly(what);
    } catch (const EAimError& e) {
        return { e.what(), {} };
    }
    web::Outcome outcome = Turn(longPath ? plan.longAzimuth : plan.azimuth, who);
    outcome.hint = plan.hint;
    return outcome;
}

web::Outcome FormWebHost::Stop(const std::string&)
{
    form_.StopFollowingSky();
    if (!form_.station_->StopForProgram())
        return Refused();
    form_.WebChanged();
    return {};
}

// Both refusals come before StopFollowingSky and DropHeld, so a park that cannot start changes
// nothing. Once past them, following has ended and the held command is dropped even if ParkAntenna
// then raises.
web::Outcome FormWebHost::Park(const std::string& who)
{
    Station& station = *form_.station_;
    if (!station.ParkSet())
        return { Text::tr("Парковка не задана ([Rotator] Park)"), {} };
    if (station.LineOpening())
        return Refused();
    form_.StopFollowingSky();
    station.DropHeld();
    try {
        station.ParkAntenna();
    } catch (const Exception& e) {
        station.Trouble(e.what());
        return { e.what(), {} };
    }
    station.Aimed(Text::tr("%1 → парковка", who));
    return {};
}

// Coordinates are in the design size, counted from 0: for 500 by 400, x runs to 499 and y to 399.
// Outside that, or without a Readout, the text is empty.
std::string FormWebHost::Readout(int x, int y)
{
    if (!form_.Readout || !QRect(QPoint(), form_.Image1->DesignSize()).contains(x, y))
        return {};
    return form_.Readout->TextAtDesign(QPointF(x, y));
}

void FormWebHost::Changed(std::function<void()> tell)
{
    form_.webChanged_ = std::move(tell);
}

std::string FormWebHost::English(const char* source) const
{
    return EnglishText(source);
}

std::string FormWebHost::ControllerState(const Station& station)
{
    switch (station.State()) {
    case LineState::Closed:
        return "closed";
    case LineState::Opening:
    // Held shares the word of Opening, so the page cannot tell the two apart.
    case LineState::Held:
        return "opening";
    case LineState::Open:
        return station.Silent() ? "silent" : "open";
    case LineState::Awaiting:
        return "awaiting";
    case LineState::Reopening:
        return "reopening";
    }
    return "closed";
}

// Call it right after a command has failed: it reads the present state, not a stored reason. An
// opening line comes first, then the problem shown in Label2, then a general message, so the
// answer has words even when the window shows none.
web::Outcome FormWebHost::Refused() const
{
    if (form_.station_->LineOpening())
        return { Text::tr("Контроллер открывается…"), {} };
    const std::string problem = form_.Label2->text().toStdString();
    return { problem.empty() ? Text::tr("Команда не выполнена") : problem, {} };
}

void TForm1::WireWeb(const std::optional<std::string>& web)
{
    // Nothing of the web is loaded unless it is asked for.
    const std::string listen = web ? *web : settings_.ReadSetting("Web", "Listen", "");
    // A value in web wins over the setting even when it is empty, so an empty one keeps the page
    // off although Listen is set.
    if (listen.empty())
        return;
    webHost_ = std::make_unique<FormWebHost>(*this);
    web::StartOptions options;
    options.settings = &settings_;
    options.commandLine = web;
    options.settingsFile = settings_.FileName();
    options.language = Text::Current();
    options.translator = [](const char* source) { return Text::tr(source); };
    std::string why;
    try {
        web_ = web::WebPlugin().start(*webHost_, options, why);
    } catch (const Exception& e) {
        why = e.what();
    }
    // A failed start arrives either as an exception or as text in why; both end in the same box,
    // and the program goes on without the page.
    if (!web_ && !why.empty())
        ShowErrorBox(nullptr, why);
}

std::string TForm1::WebAddress() const
{
    return web_ ? web_->Address() : std::string();
}

void TForm1::WebChanged()
{
    if (webChanged_)
        webChanged_();
}

} // namespace zoravek
