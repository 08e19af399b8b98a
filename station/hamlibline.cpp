// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/text.h"
#include "station/hamlibline.h"

#include "core/errors.h"
#include "core/position_report.h"
#include "hamlib/choice.h"
#include "hamlib/loader.h"
#include "port/open_trouble.h"

#include <QMetaObject>

#include <utility>

namespace zoravek {

namespace {
    std::string NotOpen()
    {
        return Text::tr("Контроллер не открыт");
    }
} // namespace

HamlibLine::HamlibLine(QObject* parent)
    : QObject(parent)
{
}

HamlibLine::~HamlibLine()
{
    Close();
}

void HamlibLine::Open(const hamlib::OpenSettings& settings)
{
    Close();
    const hamlib::Plugin& plugin = HamlibPlugin();
    // The earlier controller is already closed here, so settings that fail this check leave the
    // line closed.
    if (const auto why = plugin.check(settings))
        throw Exception(*why);
    // Each Open and Close moves the number on. A first Open goes from 0 to 1 in Close() and to 2
    // here, so its events carry 2; the next Close() makes it 3, and calls still queued with 2 are
    // dropped.
    const unsigned generation = ++generation_;
    // What the worker tells runs on the window's thread, and only while this controller is the
    // current one.
    auto post = [this, generation](std::function<void()> call) {
        QMetaObject::invokeMethod(
            this,
            [this, generation, call = std::move(call)] {
                if (generation == generation_)
                    call();
            },
            Qt::QueuedConnection);
    };
    hamlib::ControllerEvents events;
    events.waiting = [this, post] {
        post([this] {
            if (OnWaiting)
                OnWaiting();
        });
    };
    events.opened = [this, post](std::optional<hamlib::ElevationRange> elevations) {
        post([this, elevations] {
            opened_ = true;
            elevations_ = elevations;
            if (OnOpened)
                OnOpened();
        });
    };
    // The failure is captured by value because OnFailed still reads it after Close() has let the
    // controller go.
    events.failed = [this, post](const hamlib::Failure& failure) {
        post([this, failure] {
            // The worker has stopped: nothing more comes from it.
            Close();
            if (OnFailed)
                OnFailed(failure);
        });
    };
    events.position = [this, post](double azimuth, double elevation) {
        post([this, azimuth, elevation] {
            // An elevation that ElevationRead gives nothing for leaves the last good one in place,
            // while OnPosition still gets the raw pair.
            if (const auto read = ElevationRead(elevation))
                elevation_ = read;
            if (OnPosition)
                OnPosition(azimuth, elevation);
        });
    };
    events.refused = [this, post](const std::string& text) {
        post([this, text] {
            if (OnRefused)
                OnRefused(text);
        });
    };
    // Events raised before this returns are queued as well, so their handlers find controller_ and
    // parks_ already set.
    controller_ = plugin.open(settings, std::move(events));
    // Cleared first, so a model absent from the plugin's list counts as having no park.
    parks_ = false;
    for (const hamlib::ModelInfo& info : plugin.models())
        if (info.model == settings.model)
            parks_ = info.parks;
}

void HamlibLine::Close(bool sendLast)
{
    // Has to be asked while the controller still exists: the reset below ends it.
    if (controller_ && sendLast)
        controller_->SendLastOnClose();
    ++generation_;
    opened_ = false;
    elevations_.reset();
    elevation_.reset();
    controller_.reset();
}

void HamlibLine::SendTarget(std::int32_t azimuth)
{
    if (!controller_)
        throw Exception(NotOpen());
    // The aim is used up by one target: after AimElevation(30) the first target carries 30 and the
    // next carries none. The throw above leaves it unspent.
    controller_->Target(azimuth, std::exchange(aim_, std::nullopt));
    if (OnCommandSent)
        OnCommandSent();
}

std::optional<double> HamlibLine::Elevation() const
{
    // Positions fill elevation_ for every controller, so one without a range has its reading
    // hidden here.
    return elevations_ ? elevation_ : std::nullopt;
}

void HamlibLine::SendStop()
{
    if (!controller_)
        throw Exception(NotOpen());
    // OnCommandSent is not raised for a stop, so no answer becomes due through it.
    controller_->Stop();
}

void HamlibLine::SendPark()
{
    if (!controller_)
        throw Exception(NotOpen());
    controller_->Park();
    if (OnCommandSent)
        OnCommandSent();
}

bool HamlibHolds(const std::string& port)
{
    const hamlib::Plugin* plugin = LoadedHamlibPlugin();
    return plugin && plugin->held(port);
}

std::string ModelTitle(int model)
{
    for (const hamlib::ModelInfo& info : HamlibPlugin().models())
        if (info.model == model)
            return "Hamlib " + std::to_string(model) + " (" + info.maker + " " + info.name + ")";
    // A model the plugin does not list is named by its number alone, as "Hamlib 603".
    return "Hamlib " + std::to_string(model);
}

std::string OpenFailureText(int model, const hamlib::Failure& failure, const std::string& device)
{
    std::string text = ModelTitle(model) + ": " + failure.text;
    // Advice is about a local device: it needs a system error code, and the network model has no
    // device to advise on.
    if (failure.osError != 0 && model != RotatorChoice::kNetworkModel) {
        const std::string advice = OpenTrouble(device, failure.osError);
        if (!advice.empty())
            text += "\n" + advice;
    }
    return text;
}

} // namespace zoravek
