// SPDX-License-Identifier: GPL-3.0-or-later
#include "netcontrol.h"
#include "core/text.h"

#include "errorbox.h"
#include "form1.h"
#include "hamlibline.h"
#include "net/listen.h"
#include "qtext.h"

#include <QLabel>
#include <QTimer>

#include <chrono>
#include <utility>

namespace zoravek {

std::string DefaultNetworkListen(rotctl::kDefaultListen);

namespace {
    std::string Unavailable(const std::string& why)
    {
        return Text::tr("Сетевое управление недоступно: %1", why);
    }
} // namespace

NetworkControl::NetworkControl(TForm1& form, TrackingState& tracking)
    : QObject(&form)
    , Server1(*this, this)
    , form_(form)
    , tracking_(tracking)
    , lineFree_(new QTimer(this))
{
    Server1.OnClientsChanged = [this] { ShowState(); };
    lineFree_->setSingleShot(true);
    lineFree_->setTimerType(Qt::PreciseTimer);
    lineFree_->setInterval(std::chrono::ceil<std::chrono::milliseconds>(line::kFrameTime));
    connect(lineFree_, &QTimer::timeout, this, [this] { SendHeld(); });
}

void NetworkControl::Start(const TIniFile& settings, const std::optional<std::string>& listen)
{
    const std::string value
        = listen ? *listen : settings.ReadValue("Network", "Listen").value_or(DefaultNetworkListen);
    try {
        if (const auto address = rotctl::ParseListen(value))
            Server1.Listen(*address);
    } catch (const Exception& e) {
        failure_ = e.what();
        ShowErrorBox(nullptr, Unavailable(*failure_));
    }
    ShowState();
}

void NetworkControl::ReportArrived()
{
    reported_ = true;
}

void NetworkControl::PortOpened()
{
    // Whatever the port reported before belongs to another line, or to a line that went away.
    reported_ = false;
}

void NetworkControl::LineCommanded()
{
    held_.reset();
    lineFree_->start();
}

bool NetworkControl::Point(std::int32_t azimuth, std::optional<double> elevation)
{
    return Turn(azimuth, elevation, "rotctld");
}

bool NetworkControl::Turn(
    std::int32_t azimuth, std::optional<double> elevation, const std::string& who)
{
    // Nothing reaches a controller still being opened: the station program is told at once
    // rather than its target going out seconds later.
    if (form_.LineOpening())
        return false;
    // The last frame still has the line: this target waits for it, in place of any older one.
    if (lineFree_->isActive() && form_.LineConnected()) {
        held_ = Held { azimuth, elevation, who };
        return true;
    }
    try {
        form_.PointAntenna(azimuth, elevation);
        Tell(who + " → " + std::to_string(azimuth) + "°");
        return true;
    } catch (const Exception& e) {
        // Nobody at the desk asked for this command: the status line, never a modal box.
        form_.Label2->setText(Q(e.what()));
        return false;
    }
}

void NetworkControl::Tell(std::string notice)
{
    // Shown from the event loop, after the program that asked has its reply.
    if (OnAim)
        QMetaObject::invokeMethod(
            this, [this, notice = std::move(notice)] { OnAim(notice); }, Qt::QueuedConnection);
}

void NetworkControl::SendHeld()
{
    if (const auto held = std::exchange(held_, std::nullopt))
        Turn(held->azimuth, held->elevation, held->who);
}

bool NetworkControl::Stop()
{
    held_.reset();
    try {
        StopButton(tracking_, form_.Line());
        return true;
    } catch (const Exception& e) {
        form_.Label2->setText(Q(e.what()));
        return false;
    }
}

rotctl::Code NetworkControl::Park()
{
    if (!form_.ParkSet())
        return rotctl::kNotImplemented;
    if (form_.LineOpening())
        return rotctl::kIoError;
    held_.reset();
    try {
        form_.ParkAntenna();
        Tell(Text::tr("rotctld → парковка"));
        return rotctl::kOk;
    } catch (const Exception& e) {
        form_.Label2->setText(Q(e.what()));
        return rotctl::kIoError;
    }
}

std::optional<std::int32_t> NetworkControl::Azimuth() const
{
    if (!form_.LineConnected())
        reported_ = false;
    if (!reported_)
        return std::nullopt;
    return tracking_.currentAzimuth;
}

std::optional<rotctl::ElevationRange> NetworkControl::Elevations() const
{
    if (!form_.Rotator().Hamlib() || !form_.Hamlib1->Opened())
        return std::nullopt;
    const auto& range = form_.Hamlib1->Elevations();
    if (!range)
        return std::nullopt;
    return rotctl::ElevationRange { range->min, range->max };
}

std::optional<double> NetworkControl::Elevation() const
{
    return Elevations() ? form_.Hamlib1->Elevation() : std::nullopt;
}

bool NetworkControl::Silent() const
{
    // Station programs show what the window shows: a stale position is no position.
    return form_.LineConnected() && form_.ControllerSilent();
}

void NetworkControl::ShowState()
{
    std::string text;
    if (const auto address = Server1.Address())
        text = Text::tr("Сетевое управление (rotctld): %1, подключено программ: %2", *address,
            Server1.Clients());
    else if (failure_)
        text = Unavailable(*failure_);
    else
        text = Text::tr("Сетевое управление выключено");
    if (const std::string more = StationState ? StationState() : ""; !more.empty())
        text += "\n" + more;
    const QString tip = Q(text);
    form_.Label1->setToolTip(tip);
    form_.Label2->setToolTip(tip);
}

} // namespace zoravek
