// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/stationprograms.h"
#include "core/text.h"

#include "aim/aim.h"
#include "core/errors.h"
#include "mapmaker/locator.h"
#include "net/udp.h"

#include <QSocketNotifier>
#include <QTimer>

#include <unistd.h>

namespace zoravek {

namespace {
    const char* const kSection = "Network";
    // Loggers want the heading on every change, a few times a second at most, and again while
    // nothing changes so that a restarted logger learns it.
    constexpr int kHeadingPollMs = 250;
    constexpr int kHeadingRepeatMs = 15000;
    // A burst of datagrams is read a handful at a time, so the window keeps painting.
    constexpr int kDatagramsPerTurn = 32;

    std::string HostShortName()
    {
        char name[256] = {};
        if (::gethostname(name, sizeof name - 1) != 0)
            return {};
        std::string host(name);
        return host.substr(0, host.find('.'));
    }

    // A grid WSJT-X gives (4 or 6 characters) that names a square.
    bool Grid(const std::string& text)
    {
        if (text.size() != 4 && text.size() != 6)
            return false;
        try {
            mapmaker::CanonicalLocator(text);
            return true;
        } catch (const mapmaker::ELocatorError&) {
            return false;
        }
    }
} // namespace

StationPrograms::StationPrograms(NetworkControl& network, QObject* parent)
    : QObject(parent)
    , network_(network)
{
}

StationPrograms::~StationPrograms() = default;

std::string StationPrograms::Start(const TIniFile& settings)
{
    std::string trouble;
    auto address = [&](const char* key, const char* what) -> std::optional<rotctl::ListenAddress> {
        try {
            return rotctl::ParseListen(settings.ReadValue(kSection, key).value_or(""), key);
        } catch (const Exception& e) {
            trouble += std::string(what) + ": " + e.what() + "\n";
            return std::nullopt;
        }
    };
    auto listen = [&](const rotctl::ListenAddress& where, const char* what, UniqueFd& fd,
                      QSocketNotifier*& notifier, void (StationPrograms::*read)()) {
        try {
            fd = stationnet::ListenUdp(where);
        } catch (const Exception& e) {
            trouble += std::string(what) + ": " + e.what() + "\n";
            return;
        }
        notifier = new QSocketNotifier(fd.Get(), QSocketNotifier::Read, this);
        connect(notifier, &QSocketNotifier::activated, this, [this, read] { (this->*read)(); });
    };

    if (const auto wsjtx = address("Wsjtx", "WSJT-X")) {
        listen(*wsjtx, "WSJT-X", wsjtx_, wsjtxNotifier_, &StationPrograms::ReadWsjtx);
        follow_ = settings.ReadValue(kSection, "WsjtxFollow").value_or("1") != "0";
    }
    if (const auto n1mm = address("N1mm", "N1MM")) {
        listen(*n1mm, "N1MM", n1mm_, n1mmNotifier_, &StationPrograms::ReadN1mm);
        const auto name = settings.ReadValue(kSection, "N1mmRotor");
        rotorName_ = name ? *name : HostShortName();
    }
    if (const auto heading = address("N1mmHeading", "N1MM")) {
        try {
            heading_ = stationnet::OpenUdpSender(*heading);
            headingTo_ = heading;
            if (!rotorName_) {
                const auto name = settings.ReadValue(kSection, "N1mmRotor");
                rotorName_ = name ? *name : HostShortName();
            }
            headingPoll_ = new QTimer(this);
            connect(headingPoll_, &QTimer::timeout, this, [this] { SendHeading(false); });
            headingPoll_->start(kHeadingPollMs);
            headingKeepAlive_ = new QTimer(this);
            connect(headingKeepAlive_, &QTimer::timeout, this, [this] { SendHeading(true); });
            headingKeepAlive_->start(kHeadingRepeatMs);
        } catch (const Exception& e) {
            trouble += std::string("N1MM: ") + e.what() + "\n";
        }
    }
    if (!trouble.empty())
        trouble.pop_back();
    return trouble;
}

std::uint16_t StationPrograms::WsjtxPort() const
{
    return wsjtx_ ? stationnet::LocalPort(wsjtx_.Get()) : 0;
}

std::uint16_t StationPrograms::N1mmPort() const
{
    return n1mm_ ? stationnet::LocalPort(n1mm_.Get()) : 0;
}

void StationPrograms::SetFollowing(bool on)
{
    follow_ = on;
    // Resuming follows the DX station of the next Status, even when it is the one already seen.
    lastStatus_.reset();
    waiting_.reset();
}

void StationPrograms::ReadWsjtx()
{
    for (int i = 0; i < kDatagramsPerTurn; ++i) {
        const auto datagram
            = stationnet::ReceiveDatagram(wsjtx_.Get(), stationnet::kLargestDatagram);
        if (!datagram)
            return;
        const auto status = stationnet::ReadWsjtxStatus(*datagram);
        if (!status || !follow_ || status == lastStatus_)
            continue;
        // The same DX from a repeated Status turns nothing; another program's or none does not.
        const bool changed = !lastStatus_ || lastStatus_->dxCall != status->dxCall
            || lastStatus_->dxGrid != status->dxGrid;
        lastStatus_ = status;
        if (changed && !(status->dxCall.empty() && status->dxGrid.empty()))
            AimWsjtx(*status);
    }
}

void StationPrograms::AimWsjtx(const stationnet::WsjtxStatus& status)
{
    waiting_.reset();
    const std::string target = Grid(status.dxGrid) ? status.dxGrid : status.dxCall;
    const std::string who = status.id.empty() ? "WSJT-X" : status.id;
    const std::string named = status.dxCall + (status.dxGrid.empty() ? "" : " " + status.dxGrid);
    try {
        const std::int32_t azimuth = Plan(target);
        network_.Turn(azimuth, std::nullopt, who + ": " + named);
    } catch (const ENotYet&) {
        waiting_ = status;
    } catch (const std::exception& e) {
        if (OnTrouble)
            OnTrouble(who + ": " + named + ": " + e.what());
    }
}

void StationPrograms::CountriesReady()
{
    if (const auto status = std::exchange(waiting_, std::nullopt))
        AimWsjtx(*status);
}

void StationPrograms::ReadN1mm()
{
    for (int i = 0; i < kDatagramsPerTurn; ++i) {
        const auto datagram
            = stationnet::ReceiveDatagram(n1mm_.Get(), stationnet::kLargestDatagram);
        if (!datagram)
            return;
        const auto packet = stationnet::ReadN1mmRotor(*datagram);
        if (!packet || (rotorName_ && !rotorName_->empty() && packet->rotor != *rotorName_))
            continue;
        if (packet->stop) {
            if (network_.Stop() && OnStop)
                OnStop(Text::tr("N1MM: %1 — стоп", packet->rotor));
            continue;
        }
        const std::int32_t azimuth = stationnet::N1mmRotorAzimuth(*packet);
        network_.Turn(azimuth, std::nullopt, "N1MM: " + packet->rotor);
    }
}

void StationPrograms::SendHeading(bool always)
{
    const auto azimuth = network_.Azimuth();
    if (!azimuth || (!always && azimuth == headingSent_))
        return;
    headingSent_ = azimuth;
    // With packets taken for any rotor, the loggers still need a name to show the heading under.
    const std::string name = rotorName_ && !rotorName_->empty() ? *rotorName_ : HostShortName();
    stationnet::SendDatagram(
        heading_.Get(), *headingTo_, stationnet::N1mmHeading(name, *azimuth % 360));
}

} // namespace zoravek
