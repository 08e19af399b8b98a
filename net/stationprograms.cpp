// SPDX-License-Identifier: GPL-3.0-or-later
#include "net/stationprograms.h"
#include "core/text.h"

#include "aim/aim.h"
#include "core/errors.h"
#include "net/udp.h"

#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <unistd.h>
#include <utility>

namespace zoravek {

namespace {
    const char* const kSection = "Network";
    // Loggers want the heading on every change, a few times a second at most, and again while
    // nothing changes so that a restarted logger learns it.
    constexpr int kHeadingPollMs = 250;
    constexpr int kHeadingRepeatMs = 15000;
    // A burst of datagrams is read a handful at a time, so the window keeps painting.
    constexpr int kDatagramsPerTurn = 32;

    // The host's name up to its first dot: "shack.local" gives "shack", and a name without a dot
    // is kept whole because find then returns npos. A failed call gives an empty string. One byte
    // of the buffer is withheld from gethostname, so a name cut to fit still ends in a zero.
    std::string HostShortName()
    {
        char name[256] = {};
        if (::gethostname(name, sizeof name - 1) != 0)
            return {};
        std::string host(name);
        return host.substr(0, host.find('.'));
    }

    // Where a listener took datagrams: the address, and for a group the interfaces it joined.
    std::string ListenedAt(
        const rotctl::ListenAddress& where, const std::vector<std::string>& joined)
    {
        std::string names;
        for (const std::string& name : joined)
            names += (names.empty() ? "" : ", ") + name;
        return joined.empty() ? rotctl::ShowListen(where)
                              : Text::tr("%1 (группа на %2)", rotctl::ShowListen(where), names);
    }

} // namespace

StationPrograms::StationPrograms(Station& station, QObject* parent)
    : QObject(parent)
    , station_(station)
    , settled_(new QTimer(this))
    , paced_(new QTimer(this))
{
    // Each is a single shot that Arm restarts for the next deadline. The precise type matters
    // because Qt's coarse timers may be off by some 5 percent.
    for (QTimer* timer : { settled_, paced_ }) {
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
    }
    connect(settled_, &QTimer::timeout, this, [this] { FollowSettled(); });
    connect(paced_, &QTimer::timeout, this, [this] { TurnHeld(); });
}

StationPrograms::~StationPrograms() = default;

// Faults are gathered as lines instead of being thrown, so one bad setting does not keep the
// remaining ones from being set up.
std::string StationPrograms::Start(const TIniFile& settings)
{
    std::string trouble;
    try {
        senders_ = stationnet::Senders(
            stationnet::ParseSenders(settings.ReadValue(kSection, "Senders").value_or("")));
    } catch (const Exception& e) {
        // Only this computer's datagrams are taken until the list is mended.
        trouble += std::string(e.what()) + "\n";
    }
    // A missing key is parsed as an empty value. A value that ParseListen refuses adds its line
    // and gives nullopt, which skips the whole branch of the caller.
    auto address = [&](const char* key, const char* what) -> std::optional<rotctl::ListenAddress> {
        try {
            return rotctl::ParseListen(settings.ReadValue(kSection, key).value_or(""), key);
        } catch (const Exception& e) {
            trouble += std::string(what) + ": " + e.what() + "\n";
            return std::nullopt;
        }
    };
    // The notifier and the shown address are set only after ListenUdp has succeeded. On failure fd
    // stays empty, which is how WsjtxPort, N1mmPort and State know that nothing listens.
    auto listen = [&](const rotctl::ListenAddress& where, const char* what, UniqueFd& fd,
                      QSocketNotifier*& notifier, void (StationPrograms::*read)(),
                      std::string& shown) {
        std::vector<std::string> joined;
        try {
            fd = stationnet::ListenUdp(where, &joined);
        } catch (const Exception& e) {
            trouble += std::string(what) + ": " + e.what() + "\n";
            return;
        }
        shown = ListenedAt(where, joined);
        notifier = new QSocketNotifier(fd.Get(), QSocketNotifier::Read, this);
        connect(notifier, &QSocketNotifier::activated, this, [this, read] { (this->*read)(); });
    };

    if (const auto wsjtx = address("Wsjtx", "WSJT-X")) {
        listen(*wsjtx, "WSJT-X", wsjtx_, wsjtxNotifier_, &StationPrograms::ReadWsjtx, wsjtxWhere_);
        // Following is on unless the value is exactly "0"; a missing key counts as on.
        follow_ = settings.ReadValue(kSection, "WsjtxFollow").value_or("1") != "0";
    }
    if (const auto n1mm = address("N1mm", "N1MM")) {
        listen(*n1mm, "N1MM", n1mm_, n1mmNotifier_, &StationPrograms::ReadN1mm, n1mmWhere_);
        const auto name = settings.ReadValue(kSection, "N1mmRotor");
        // A key that is present but empty stays an empty name and matches any rotor; only a
        // missing key falls back to the host's name.
        rotorName_ = name ? *name : HostShortName();
    }
    if (const auto heading = address("N1mmHeading", "N1MM")) {
        try {
            heading_ = stationnet::OpenUdpSender(*heading);
            headingTo_ = heading;
            // With an N1mm address the name was read above; this serves a setup that only sends
            // headings.
            if (!rotorName_) {
                const auto name = settings.ReadValue(kSection, "N1mmRotor");
                rotorName_ = name ? *name : HostShortName();
            }
            // The timers are started only once the sender is open and headingTo_ is set, because
            // SendHeading dereferences headingTo_ unchecked. The first sends changes, the second
            // repeats an unchanged heading.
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
    // Each fault ended in a newline; the last one is taken off.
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
    settle_.Forget();
    settled_->stop();
    // An aim put by for the country file goes too, or CountriesReady could turn the antenna after
    // following was switched off.
    waiting_.reset();
}

// Both deadlines are absolute times on the steady clock, so arming again for an unchanged deadline
// does not put it off.
void StationPrograms::Arm(QTimer& timer, std::optional<stationnet::Clock::time_point> due)
{
    if (!due) {
        timer.stop();
        return;
    }
    // Rounded up: a deadline 100.4 ms away waits 101 ms, where 100 would fire too early and find
    // nothing due. A deadline already past gives a negative wait, which becomes 0 and fires on the
    // next pass of the event loop.
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*due - stationnet::Clock::now());
    timer.start(std::max(wait, std::chrono::milliseconds(0)));
}

void StationPrograms::ReadWsjtx()
{
    // Datagrams left after this many are not lost: the socket stays readable, so the notifier
    // fires again once the event loop has had its turn.
    for (int i = 0; i < kDatagramsPerTurn; ++i) {
        const auto datagram = Receive(wsjtx_.Get());
        if (!datagram)
            break;
        const auto status = stationnet::ReadWsjtxStatus(*datagram);
        // While following is off, datagrams are still taken off the socket but do not reach
        // settle_.
        if (status && follow_)
            settle_.Heard(*status, stationnet::Clock::now());
    }
    // Armed once after the batch. Repeats of the same DX leave Due() as it was, so a steady stream
    // of Status messages cannot postpone the turn.
    Arm(*settled_, settle_.Due());
}

void StationPrograms::FollowSettled()
{
    if (const auto status = settle_.Settled(stationnet::Clock::now()))
        AimWsjtx(*status);
    // Stops the timer when the change has been dealt with, or runs it for the remainder if it
    // fired early.
    Arm(*settled_, settle_.Due());
}

void StationPrograms::AimWsjtx(const stationnet::WsjtxStatus& status)
{
    // A newer DX replaces one still waiting for the country file, whatever becomes of its own aim.
    waiting_.reset();
    const std::string who = status.id.empty() ? "WSJT-X" : status.id;
    // The space goes in only when both parts are there, so a lone call or grid is shown without a
    // stray blank.
    const std::string named = status.dxCall
        + (status.dxCall.empty() || status.dxGrid.empty() ? "" : " ") + status.dxGrid;
    try {
        const std::int32_t azimuth = Plan(status.dxCall, status.dxGrid);
        Turn(azimuth, who + ": " + named);
    } catch (const ENotYet&) {
        // Nothing is reported: the whole status is kept and CountriesReady runs the aim again.
        waiting_ = status;
    } catch (const std::exception& e) {
        if (OnTrouble)
            OnTrouble(who + ": " + named + ": " + e.what());
    }
}

void StationPrograms::CountriesReady()
{
    // Moved out into a local first, because AimWsjtx resets waiting_ at its start and would
    // otherwise destroy the status it is reading. It may fill waiting_ again if the country is
    // still unknown.
    if (const auto status = std::exchange(waiting_, std::nullopt))
        AimWsjtx(*status);
}

void StationPrograms::ReadN1mm()
{
    for (int i = 0; i < kDatagramsPerTurn; ++i) {
        const auto datagram = Receive(n1mm_.Get());
        if (!datagram)
            return;
        const auto packet = stationnet::ReadN1mmRotor(*datagram);
        // Names are compared exactly, case included. A packet for another rotor is skipped and
        // reading goes on, since the next datagram may be for this one.
        if (!packet || (rotorName_ && !rotorName_->empty() && packet->rotor != *rotorName_))
            continue;
        // A stop is not paced. The held turn is dropped before it, or that turn would set the
        // antenna moving again within 250 ms. The time of the last turn is kept, so a turn after
        // the stop still respects the gap.
        if (packet->stop) {
            pace_.Drop();
            paced_->stop();
            if (station_.StopForProgram() && OnStop)
                OnStop(Text::tr("N1MM: %1 — стоп", packet->rotor));
            continue;
        }
        Turn(stationnet::N1mmRotorAzimuth(*packet), "N1MM: " + packet->rotor);
    }
}

// The aim either goes to the station now or is held in pace_, and the timer is armed for whatever
// is held. A newer aim from either program replaces the held one.
void StationPrograms::Turn(std::int32_t azimuth, const std::string& who)
{
    if (const auto turn = pace_.Offer({ azimuth, who }, stationnet::Clock::now()))
        station_.Turn(turn->azimuth, std::nullopt, turn->who);
    Arm(*paced_, pace_.Due());
}

void StationPrograms::TurnHeld()
{
    if (const auto turn = pace_.Release(stationnet::Clock::now()))
        station_.Turn(turn->azimuth, std::nullopt, turn->who);
    Arm(*paced_, pace_.Due());
}

void StationPrograms::SendHeading(bool always)
{
    const auto azimuth = station_.ReportedAzimuth();
    // Without a reported azimuth nothing is sent, not even the repeat. The poll passes false and
    // sends only a changed azimuth; the keep-alive passes true.
    if (!azimuth || (!always && azimuth == headingSent_))
        return;
    // Remembered before the send, so a refused heading is tried again on the next change or the 15
    // second repeat, not on each poll.
    headingSent_ = azimuth;
    // With packets taken for any rotor, the loggers still need a name to show the heading under.
    const std::string name = rotorName_ && !rotorName_->empty() ? *rotorName_ : HostShortName();
    const int refused = stationnet::SendDatagram(
        heading_.Get(), *headingTo_, stationnet::N1mmHeading(name, *azimuth % 360));
    // Said once, not four times a second; said again after a heading has gone.
    if (refused != 0 && !std::exchange(headingRefused_, true) && OnTrouble)
        OnTrouble(Text::tr("N1MM: курс не отправляется на %1: %2", rotctl::ShowListen(*headingTo_),
            std::strerror(refused)));
    if (refused == 0)
        headingRefused_ = false;
}

// Gives nullopt also after a full turn's worth of unaccepted datagrams, though more may wait. The
// callers end their loops on it, and the notifier brings them back for the rest.
std::optional<std::string> StationPrograms::Receive(int fd)
{
    // A flood from others is dropped a turn's worth at a time, so the window keeps painting.
    for (int i = 0; i < kDatagramsPerTurn; ++i) {
        auto datagram = stationnet::ReceiveDatagramFrom(fd, stationnet::kLargestDatagram);
        if (!datagram)
            return std::nullopt;
        // A datagram whose sender's address could not be read is dropped like one from a stranger.
        if (datagram->from && senders_.Accept(*datagram->from))
            return std::move(datagram->bytes);
        ++dropped_;
        // However many are dropped in one burst, a single notice is queued, and it runs from the
        // event loop after the reading is done. Clearing the flag before the callback lets later
        // drops queue another.
        if (!stateQueued_) {
            stateQueued_ = true;
            QTimer::singleShot(0, this, [this] {
                stateQueued_ = false;
                if (OnStateChanged)
                    OnStateChanged();
            });
        }
    }
    return std::nullopt;
}

std::string StationPrograms::State() const
{
    std::string state;
    // Puts a newline before each line but the first, so the text neither starts nor ends with one.
    auto line = [&](const std::string& text) { state += (state.empty() ? "" : "\n") + text; };
    auto listening = [&](const std::string& who, const std::string& where) {
        line(Text::tr("%1: датаграммы принимаются на %2", who, where));
    };
    if (wsjtx_)
        listening("WSJT-X", wsjtxWhere_);
    if (n1mm_)
        listening("N1MM", n1mmWhere_);
    if (dropped_ > 0)
        line(Text::tr("Отброшено датаграмм с чужих адресов: %1 (другие компьютеры станции — в "
                      "[Network] Senders)",
            dropped_));
    return state;
}

} // namespace zoravek
