// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The station's other programs point the antenna: WSJT-X or JTDX by the DX station of their
// Status once it has settled, a contest logger by its N1MM rotor packets; the loggers hear back
// where the antenna points. Each aim goes the way a network command goes, so it can do no more than
// a click, and all of them together at a pace the rotator can take.

#include "core/unique_fd.h"
#include "net/listen.h"
#include "net/rotctl.h"
#include "net/stationdatagrams.h"
#include "net/stationfollow.h"
#include "net/udp.h"
#include "settings/inifile.h"
#include "station/station.h"

#include <QObject>

#include <functional>
#include <optional>
#include <string>

class QSocketNotifier;
class QTimer;

namespace zoravek {

class StationPrograms : public QObject
{
    Q_OBJECT
public:
    // Whom to ask for a turn and a stop, and where the reported azimuth is read.
    explicit StationPrograms(Station& station, QObject* parent = nullptr);
    ~StationPrograms() override;

    // Reads [Network] Wsjtx, WsjtxFollow, N1mm, N1mmRotor, N1mmHeading and Senders and listens
    // where they say; datagrams are taken from this computer and from the Senders only. Each value
    // that does not fit or address that cannot be taken adds a line to the text returned (empty
    // when all went well); the others still work.
    std::string Start(const TIniFile& settings);

    // The azimuth to turn to for WSJT-X's DX station (its grid, else its callsign's country);
    // raises Exception when it aims nothing. A callsign's country may not be known yet: then it
    // raises ENotYet and the aim is tried again at CountriesReady().
    std::function<std::int32_t(const std::string& call, const std::string& grid)> Plan;
    // Shows that a logger stopped the antenna (over the map); turns are shown as network control
    // shows them.
    std::function<void(const std::string&)> OnStop;
    // Shows what went wrong with an aim (the status line).
    std::function<void(const std::string&)> OnTrouble;

    bool Following() const { return follow_; }
    void SetFollowing(bool on);
    void CountriesReady();

    // Whom this program is to the loggers: [Network] N1mmRotor, else the host's short name.
    const std::optional<std::string>& RotorName() const { return rotorName_; }
    // Where the listeners were bound (0: not listening); a setting's port 0 takes any free one.
    std::uint16_t WsjtxPort() const;
    std::uint16_t N1mmPort() const;
    // Where each listens, a group's interfaces, how many datagrams from others were dropped: the
    // lines of the status lines' tooltip (empty when nothing listens).
    std::string State() const;
    // Called when State() changes.
    std::function<void()> OnStateChanged;

private:
    void ReadWsjtx();
    void ReadN1mm();
    void AimWsjtx(const stationnet::WsjtxStatus& status);
    void FollowSettled();
    // Every program's turn goes through here, at the pace the rotator can take.
    void Turn(std::int32_t azimuth, const std::string& who);
    void TurnHeld();
    // Runs the timer out at due, or stops it when nothing is due.
    static void Arm(QTimer& timer, std::optional<stationnet::Clock::time_point> due);
    void SendHeading(bool always);
    // The next datagram from a sender datagrams are taken from; nullopt when none waits.
    std::optional<std::string> Receive(int fd);

    Station& station_;
    UniqueFd wsjtx_;
    UniqueFd n1mm_;
    UniqueFd heading_;
    std::optional<rotctl::ListenAddress> headingTo_;
    QSocketNotifier* wsjtxNotifier_ = nullptr;
    QSocketNotifier* n1mmNotifier_ = nullptr;
    QTimer* headingPoll_ = nullptr;
    QTimer* headingKeepAlive_ = nullptr;
    bool follow_ = false;
    stationnet::DxSettle settle_;
    stationnet::TurnPace pace_;
    QTimer* settled_ = nullptr;
    QTimer* paced_ = nullptr;
    std::optional<stationnet::WsjtxStatus> waiting_; // for the country file
    std::optional<std::string> rotorName_; // empty: any rotor's packets are ours
    std::optional<std::int32_t> headingSent_;
    stationnet::Senders senders_;
    std::string wsjtxWhere_;
    std::string n1mmWhere_;
    std::uint64_t dropped_ = 0;
    bool headingRefused_ = false; // said once until a heading goes again
    bool stateQueued_ = false;
};

} // namespace zoravek
