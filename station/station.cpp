// SPDX-License-Identifier: GPL-3.0-or-later
// One rotator apart from the window: every command comes here and goes to the line in one order,
// and the line's life (opening, open, awaiting the device, reopening, silent) is kept here.
#include "station/station.h"

#include "core/blanks.h"
#include "core/calibration.h"
#include "core/errors.h"
#include "core/numbers.h"
#include "core/position_report.h"
#include "core/range.h"
#include "core/text.h"

#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <chrono>
#include <utility>

namespace zoravek {

namespace {
    // Label1 is narrow: these stay short.
    std::string Opening()
    {
        return Text::tr("Контроллер открывается…");
    }
    std::string LineHeld()
    {
        return Text::tr("Порт ещё занят…");
    }
    // Short enough to fit beside СТОП.
    std::string AwaitingPortText()
    {
        return Text::tr("Порт отключён, жду подключения");
    }
    // A controller on the network has no port to unplug.
    std::string AwaitingNetwork()
    {
        return Text::tr("Нет связи с контроллером, жду");
    }
    LineLife::Clock::time_point Now()
    {
        return LineLife::Clock::now();
    }

    // The guards' values: a number of seconds or minutes, 0 or absent for off.
    struct Limit
    {
        std::optional<LineLife::Clock::duration> duration;
        std::string shown;
        bool fits = true;
    };
    Limit ReadLimit(const TIniFile& settings, const char* key, double unit, double most)
    {
        Limit limit;
        const auto text = settings.ReadValue("Rotator", key);
        if (!text || TrimBlanks(*text).empty())
            return limit;
        const auto value = ParseDecimal(TrimBlanks(*text));
        if (!value || *value < 0 || *value > most) {
            limit.fits = false;
            limit.shown = *text;
            return limit;
        }
        limit.shown = std::string(TrimBlanks(*text));
        if (*value > 0)
            limit.duration = std::chrono::duration_cast<LineLife::Clock::duration>(
                std::chrono::duration<double>(*value * unit));
        return limit;
    }

    // Runs the timer out at due, or stops it when nothing is due.
    void Arm(QTimer& timer, std::optional<LineLife::Clock::time_point> due)
    {
        if (!due) {
            timer.stop();
            return;
        }
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(*due - Now());
        timer.start(std::max(left, std::chrono::milliseconds(0)));
    }
} // namespace

std::string ChangePortText()
{
    return Text::tr("Измените порт");
}

std::optional<std::int32_t> ParkSetting(const std::string& text)
{
    const auto value = ParseDecimal(TrimBlanks(text));
    return value ? CompassAzimuth(*value) : std::nullopt;
}

Station::Station(StationListener& listener, MapDrawing& map, std::function<MapPoint()> centre,
    const DeviceFolders& devices, TrackingState* tracking, QObject* parent)
    : QObject(parent)
    , listener_(listener)
    , map_(map)
    , centre_(std::move(centre))
    , ownTracking_(tracking ? nullptr : std::make_unique<TrackingState>())
    , tracking_(tracking ? tracking : ownTracking_.get())
    , dispatcher_(new QtDispatcher(this))
    , port_(*dispatcher_)
    , threeDigit_(port_)
    , hamlib_(new HamlibLine(this))
    , deviceWatch_(std::make_unique<DeviceWatch>(devices))
    , retryTimer_(new QTimer(this))
    , replyTimer_(new QTimer(this))
    , lineFree_(new QTimer(this))
    , safetyTimer_(new QTimer(this))
{
    port_.OnRxFlag = [this](TComPort& sender) { PortReport(sender); };
    port_.OnLineLost = [this](TComPort& port, const EComPort& error) { LineLost(port, error); };
    port_.OnCommandSent = [this](TComPort&) { CommandSent(); };
    // Reports keep coming: an error while one is handled goes to the status line, never to a
    // modal box that the next report would stack another one on.
    dispatcher_->OnHandlerError
        = [this](const std::string& message) { listener_.Problem(message); };
    port_.SetDeviceFolder(devices.dev);
    // Waiting costs nothing: the event loop wakes only when a watched folder changes.
    if (deviceWatch_->Fd() >= 0) {
        deviceNotifier_ = new QSocketNotifier(deviceWatch_->Fd(), QSocketNotifier::Read, this);
        deviceNotifier_->setEnabled(false);
        connect(deviceNotifier_, &QSocketNotifier::activated, this, [this] { PortMayBeBack(); });
    }
    retryTimer_->setSingleShot(true);
    connect(retryTimer_, &QTimer::timeout, this, [this] { Retry(); });
    replyTimer_->setSingleShot(true);
    connect(replyTimer_, &QTimer::timeout, this, [this] { WatchReplies(); });
    lineFree_->setSingleShot(true);
    lineFree_->setTimerType(Qt::PreciseTimer);
    lineFree_->setInterval(std::chrono::ceil<std::chrono::milliseconds>(line::kFrameTime));
    connect(lineFree_, &QTimer::timeout, this, [this] { SendHeld(); });
    safetyTimer_->setSingleShot(true);
    connect(safetyTimer_, &QTimer::timeout, this, [this] { WatchSafety(Now()); });

    hamlib_->OnCommandSent = [this] { CommandSent(); };
    hamlib_->OnWaiting = [this] {
        if (life_.State() != LineState::Reopening)
            listener_.StatusChanged(LineHeld());
    };
    hamlib_->OnOpened = [this] {
        const bool back = life_.State() == LineState::Reopening;
        OpenedPort();
        listener_.StatusChanged({});
        if (back) {
            listener_.PortBack(port_.Port());
            listener_.Problem({});
        }
    };
    hamlib_->OnPosition = [this](double azimuth, double) {
        // As with the port's reports: trouble while one is shown goes to the status line.
        try {
            ShowReport(RangedReport(PositionReport(azimuth), tracking_->range, tracking_->offset));
        } catch (const std::exception& e) {
            listener_.Problem(e.what());
        }
    };
    hamlib_->OnRefused = [this](const std::string& text) { listener_.Problem(text); };
    hamlib_->OnFailed = [this](const hamlib::Failure& failure) { ControllerFailed(failure); };
}

Station::~Station()
{
    // A report or a lost line handed over while the port closes concerns a station that is
    // going: its handlers would reach for what is being destroyed.
    port_.OnRxFlag = nullptr;
    port_.OnLineLost = nullptr;
    port_.OnCommandSent = nullptr;
    hamlib_->Close();
    port_.Close();
}

// --- the controller ---

void Station::ChooseController(const RotatorChoice& choice)
{
    rotator_ = choice;
    tracking_->offset = choice.offset;
    tracking_->range = choice.range;
    emit ReadingsChanged();
}

void Station::SwitchController(const RotatorChoice& choice, const std::string& port)
{
    EndWait();
    CloseLine();
    // The controller opened now was asked for nothing; whoever draws the map takes the blue line
    // toward the old one's target away.
    ForgetTarget(*tracking_);
    ChooseController(choice);
    port_.SetPort(port);
    ArmSafety();
}

RotatorLine& Station::Line()
{
    if (rotator_.Hamlib())
        return *hamlib_;
    return threeDigit_;
}

bool Station::LineConnected() const
{
    return rotator_.Hamlib() ? hamlib_->Opened() : port_.Connected();
}

bool Station::LineOpening() const
{
    return rotator_.Hamlib() ? hamlib_->Opening() : life_.State() == LineState::Held;
}

std::optional<hamlib::ElevationRange> Station::Elevations() const
{
    if (!rotator_.Hamlib() || !hamlib_->Opened())
        return std::nullopt;
    return hamlib_->Elevations();
}

std::optional<double> Station::Elevation() const
{
    return rotator_.Hamlib() ? hamlib_->Elevation() : std::nullopt;
}

// --- the line's life ---

void Station::OpenLine()
{
    if (life_.State() == LineState::Held)
        life_.Closed();
    if (!rotator_.Hamlib()) {
        hamlib_->Close();
        // A Hamlib controller closed a moment ago may still be inside a call on this device:
        // its close would restore its own line settings over ours.
        if (HamlibHolds(port_.DevicePath())) {
            listener_.StatusChanged(LineHeld());
            life_.Held(Now());
            ArmRetry();
            return;
        }
        ArmRetry();
        port_.Open();
        OpenedPort();
        return;
    }
    ArmRetry();
    port_.Close();
    hamlib::OpenSettings open;
    open.model = rotator_.model;
    open.port = rotator_.model == RotatorChoice::kNetworkModel ? port_.Port() : port_.DevicePath();
    open.speed = rotator_.speed;
    open.pollMs = rotator_.pollMs;
    hamlib_->Open(open);
    const bool reopening = life_.State() == LineState::Reopening;
    life_.Opening();
    if (!reopening)
        listener_.StatusChanged(Opening());
}

void Station::CloseLine(bool sendLast)
{
    if (life_.State() == LineState::Held)
        life_.Closed();
    ArmRetry();
    hamlib_->Close(sendLast);
    port_.Close();
    if (!life_.Waiting())
        life_.Closed();
    ArmSafety();
    emit ReadingsChanged();
}

void Station::ReopenLine()
{
    try {
        OpenLine();
        if (!LineOpening())
            listener_.StatusChanged({});
    } catch (const Exception&) {
        listener_.StatusChanged(ChangePortText());
        throw;
    }
}

void Station::PickPort(const std::string& port)
{
    // The operator's pick ends any wait for a lost device.
    EndWait();
    port_.SetPort(port);
    OpenPort();
}

void Station::OpenPort()
{
    OpenLine();
    if (!LineOpening())
        listener_.StatusChanged({});
}

void Station::ControllerFailed(const hamlib::Failure& failure)
{
    // Lost, or not back yet after a loss: wait for the device as for the default controller.
    const bool reopening = life_.State() == LineState::Reopening;
    life_.Closed();
    ArmSafety();
    emit ReadingsChanged();
    if (failure.lost || reopening) {
        if (failure.lost)
            listener_.Problem(failure.text);
        AwaitPort();
        return;
    }
    listener_.OpenRefused(OpenFailureText(rotator_.model, failure, port_.DevicePath()));
    if (failure.osError == ENOENT)
        AwaitPort();
    else
        listener_.StatusChanged(ChangePortText());
}

void Station::LineLost(TComPort& port, const EComPort& error)
{
    listener_.Problem(error.what());
    // Closed here, inside the hand-over, and not later from the event loop: a later close would
    // undo a port the operator picks in the meantime.
    port.Close();
    life_.Closed();
    ArmSafety();
    emit ReadingsChanged();
    AwaitPort();
}

void Station::OpenedPort()
{
    life_.Opened(Now());
    // Whatever the line reported before belongs to another line, or to a line that went away.
    reported_ = false;
    EndWait();
    portIdentity_ = StableIdentity(deviceWatch_->Folders(), port_.Port());
    ArmSafety();
    emit ReadingsChanged();
}

void Station::AwaitPort()
{
    if (rotator_.model == RotatorChoice::kNetworkModel) {
        listener_.StatusChanged(AwaitingNetwork());
        life_.Await(Now(), true);
        ArmRetry();
        return;
    }
    // A pseudo-terminal never comes back as the same line: its number goes to the next one made.
    if (port_.DevicePath().rfind("/dev/pts/", 0) == 0) {
        listener_.StatusChanged(ChangePortText());
        return;
    }
    listener_.StatusChanged(AwaitingPortText());
    life_.Await(Now(), false);
    ArmRetry();
    deviceWatch_->Await(port_.Port(), portIdentity_);
    if (deviceNotifier_)
        deviceNotifier_->setEnabled(true);
}

void Station::PortMayBeBack()
{
    const auto name = rotator_.model == RotatorChoice::kNetworkModel
        ? std::optional<std::string>(port_.Port())
        : deviceWatch_->Check();
    if (!name)
        return;
    if (rotator_.Hamlib()) {
        // Opened on the worker: the outcome comes back as the controller's open or failure.
        port_.SetPort(*name);
        life_.Reopening();
        try {
            OpenLine();
        } catch (const Exception&) {
            life_.Closed();
            AwaitPort();
        }
        return;
    }
    try {
        port_.SetPort(*name);
        port_.Open();
    } catch (const Exception&) {
        // Not yet: udev gives a new node its group a moment after making it, or another program
        // holds the device; the watch wakes again when either changes.
        deviceWatch_->Refused(*name);
        return;
    }
    OpenedPort();
    listener_.PortBack(*name);
    listener_.StatusChanged({});
    listener_.Problem({});
}

void Station::EndWait()
{
    // A pick or a new controller ends a reopen too: its failure is then the operator's to see.
    life_.EndWait();
    ArmRetry();
    deviceWatch_->Stop();
    if (deviceNotifier_)
        deviceNotifier_->setEnabled(false);
}

bool Station::ReleaseLine()
{
    const bool wasWaiting = AwaitingPort();
    EndWait();
    CloseLine();
    return wasWaiting;
}

void Station::TakeLineBack(bool wasWaiting)
{
    if (wasWaiting) {
        AwaitPort();
        PortMayBeBack(); // it may have come back meanwhile
        return;
    }
    ReopenLine();
}

void Station::ArmRetry()
{
    Arm(*retryTimer_, life_.RetryDue());
}

void Station::Retry()
{
    life_.Retried();
    if (life_.State() == LineState::Held) {
        try {
            ReopenLine();
        } catch (const Exception& e) {
            listener_.OpenRefused(e.what());
        } catch (const std::exception&) {
            // Not one of the program's own errors: no text, as for any foreign error.
            listener_.OpenRefused("");
        }
    } else if (life_.State() == LineState::Awaiting) {
        PortMayBeBack();
    }
}

// --- the reply watch ---

void Station::CommandSent()
{
    // A target held for the line is older than what the line has now and is dropped.
    held_.reset();
    lineFree_->start();
    life_.CommandSent(Now());
    WatchReplies();
}

void Station::ValidReport()
{
    life_.ValidReport(Now());
    WatchReplies();
}

void Station::WatchReplies()
{
    const bool moving = tracking_->moving != 0;
    const auto from = life_.SilentFrom(moving, LineConnected());
    if (!from) {
        replyTimer_->stop();
        return;
    }
    if (!life_.CheckSilence(Now(), moving, LineConnected())) {
        Arm(*replyTimer_, from);
        return;
    }
    emit ReadingsChanged();
    listener_.StatusChanged(ControllerSilent());
}

// --- commands ---

void Station::Click(int x, int y)
{
    Watched([&] { MapClick(*tracking_, x, y, centre_(), map_, Line()); });
}

void Station::Click(MapPoint point)
{
    Watched([&] { MapClick(*tracking_, point, centre_(), map_, Line()); });
}

namespace {
    // Only this command carries the elevation; the next click keeps the one read.
    struct AimOnce
    {
        HamlibLine& line;
        ~AimOnce() { line.AimElevation(std::nullopt); }
    };
} // namespace

void Station::Point(std::int32_t azimuth, std::optional<double> elevation)
{
    AimOnce aim { *hamlib_ };
    Aim(elevation);
    Watched([&] { AzimuthCommand(*tracking_, azimuth, centre_(), map_, Line()); });
}

void Station::Watched(const std::function<void()>& command)
{
    Commanded();
    try {
        command();
    } catch (...) {
        // A frame that failed part-way may have started the antenna all the same.
        ArmSafety();
        throw;
    }
    ArmSafety();
}

void Station::Aim(std::optional<double> elevation)
{
    if (rotator_.Hamlib())
        hamlib_->AimElevation(elevation);
}

void Station::Stop()
{
    held_.reset();
    lineFree_->start();
    Commanded();
    StopButton(*tracking_, Line());
    ArmSafety();
}

bool Station::Turn(std::int32_t azimuth, std::optional<double> elevation, const std::string& who)
{
    return ProgramTurn(azimuth, elevation, who, std::nullopt);
}

bool Station::TurnToCount(
    std::int32_t count, std::optional<double> elevation, const std::string& who)
{
    return ProgramTurn(MapAzimuth(count, tracking_->offset) % 360, elevation, who, count);
}

bool Station::ProgramTurn(std::int32_t azimuth, std::optional<double> elevation,
    const std::string& who, std::optional<std::int32_t> count)
{
    // Nothing reaches a controller still being opened: the program is told at once rather than
    // its target going out seconds later.
    if (LineOpening())
        return false;
    // The last frame still has the line: this target waits for it, in place of any older one.
    if (LineBusy() && LineConnected()) {
        held_ = Held { azimuth, elevation, who, count };
        return true;
    }
    try {
        std::string where = std::to_string(azimuth) + "°";
        if (count) {
            AimOnce aim { *hamlib_ };
            Aim(elevation);
            Watched([&] { CountCommand(*tracking_, *count, centre_(), map_, Line()); });
            if (*count != azimuth)
                where += " (" + std::to_string(*count) + ")";
        } else {
            Point(azimuth, elevation);
        }
        listener_.Aimed(who + " → " + where);
        return true;
    } catch (const Exception& e) {
        // Nobody at the desk asked for this command: the status line, never a modal box.
        listener_.Problem(e.what());
        return false;
    }
}

void Station::SendHeld()
{
    if (const auto held = std::exchange(held_, std::nullopt))
        ProgramTurn(held->azimuth, held->elevation, held->who, held->count);
}

bool Station::StopForProgram()
{
    held_.reset();
    Commanded();
    try {
        StopButton(*tracking_, Line());
        ArmSafety();
        return true;
    } catch (const Exception& e) {
        listener_.Problem(e.what());
        return false;
    }
}

bool Station::LineBusy() const
{
    return lineFree_->isActive();
}

std::optional<std::int32_t> Station::ReportedAzimuth() const
{
    if (!LineConnected())
        reported_ = false;
    if (!reported_)
        return std::nullopt;
    return tracking_->currentAzimuth;
}

std::optional<std::int32_t> Station::ReportedCount() const
{
    const auto azimuth = ReportedAzimuth();
    if (!azimuth || !tracking_->range)
        return azimuth;
    return tracking_->currentCount;
}

// --- the cable ---

std::optional<std::string> Station::Unwind()
{
    const auto& range = tracking_->range;
    const auto count = ReportedCount();
    if (!range || !count)
        return std::nullopt;
    const std::int32_t free = FirstTurnCount(*range, CountHeading(*count));
    if (free == *count)
        return Text::tr(
            "Кабель не закручен: %1 в первом обороте %2", AzimuthText(*count), RangeText(*range));
    held_.reset();
    Watched([&] { CountCommand(*tracking_, free, centre_(), map_, Line()); });
    return Text::tr("Разматываю кабель: %1 → %2", AzimuthText(*count), AzimuthText(free));
}

// --- the park ---

std::optional<std::string> Station::ReadPark(const TIniFile& settings)
{
    std::optional<std::string> problem;
    park_.reset();
    if (const auto text = settings.ReadValue("Rotator", "Park");
        text && !TrimBlanks(*text).empty()) {
        park_ = ParkSetting(*text);
        if (!park_)
            problem = WithCommentAdvice(
                Text::tr("[Rotator] Park=%1: нужен азимут от 0 до 360. Парковки нет", *text),
                *text);
    }
    parkOnExit_ = park_ && settings.ReadSetting("Rotator", "ParkOnExit", "0") == "1";
    return problem;
}

bool Station::ParkAntenna()
{
    if (!park_)
        return false;
    // A Hamlib controller that parks itself knows its own park best.
    if (rotator_.Hamlib() && hamlib_->Parks())
        hamlib_->SendPark();
    else
        Point(*park_);
    Commanded(true);
    ArmSafety();
    return true;
}

bool Station::ParkForClosing()
{
    if (!parkOnExit_ || !LineConnected())
        return false;
    ParkAntenna();
    return true;
}

// --- the guards ---

std::optional<std::string> Station::ReadSafety(const TIniFile& settings)
{
    std::string problems;
    auto add = [&](const std::string& text, const std::string& value) {
        if (!problems.empty())
            problems += '\n';
        problems += WithCommentAdvice(text, value);
    };
    const Limit move = ReadLimit(settings, "MoveTimeout", 1, 3600);
    if (!move.fits)
        add(Text::tr("[Rotator] MoveTimeout=%1: нужно число секунд от 0 до 3600 (0 — выключено)",
                move.shown),
            move.shown);
    Limit park = ReadLimit(settings, "ParkAfter", 60, 1440);
    if (!park.fits)
        add(Text::tr("[Rotator] ParkAfter=%1: нужно число минут от 0 до 1440 (0 — выключено)",
                park.shown),
            park.shown);
    else if (park.duration && !park_) {
        add(Text::tr("[Rotator] ParkAfter=%1: парковка не задана ([Rotator] Park)", park.shown),
            park.shown);
        park.duration.reset();
    }
    moveTimeoutShown_ = move.shown;
    parkAfterShown_ = park.shown;
    safety_.Set(move.duration, park.duration, Now());
    ArmSafety();
    if (problems.empty())
        return std::nullopt;
    return problems;
}

void Station::Commanded(bool park)
{
    safety_.Commanded(Now(), park);
    emit Commanding();
}

void Station::ArmSafety()
{
    const bool open = LineConnected();
    safety_.Turning(open && tracking_->moving != 0, Now());
    // A closed line takes no command: the guards wait until it is open again.
    const auto due = open ? safety_.Due() : std::nullopt;
    // Reports come many times a second and seldom change what is due.
    if (due == safetyDue_ && due.has_value() == safetyTimer_->isActive())
        return;
    safetyDue_ = due;
    Arm(*safetyTimer_, due);
}

void Station::WatchSafety(LineLife::Clock::time_point now)
{
    if (!LineConnected()) {
        ArmSafety();
        return;
    }
    safety_.Turning(tracking_->moving != 0, now);
    try {
        switch (safety_.Check(now)) {
        case SafetyWatch::Act::None:
            break;
        case SafetyWatch::Act::Stop:
            // As СТОП, but no command of anyone's: the idle time runs on.
            held_.reset();
            lineFree_->start();
            emit Commanding();
            StopButton(*tracking_, Line());
            listener_.Aimed(Text::tr("Поворот не закончился за %1 с — стоп", moveTimeoutShown_));
            break;
        case SafetyWatch::Act::Park:
            held_.reset();
            if (ParkAntenna())
                listener_.Aimed(Text::tr("Нет команд %1 мин — парковка", parkAfterShown_));
            break;
        }
    } catch (const Exception& e) {
        listener_.Problem(e.what());
    }
    ArmSafety();
}

// --- reports ---

void Station::PortReport(TComPort& sender)
{
    std::string read;
    sender.ReadStr(read, line::kReportReadCount);
    ShowReport(RangedReport(JudgeReport(read), tracking_->range, tracking_->offset));
    // Reports arrive unsolicited; purge so the next one starts clean.
    sender.ClearBuffer(true, false);
}

void Station::ShowReport(const ReportDisplay& display)
{
    if (display.label2)
        listener_.Problem(*display.label2);
    if (display.runTrackingStep) {
        reported_ = true;
        ReportStep(*tracking_, display.judgement.value, display.judgement.count, map_);
        ArmSafety();
    }
    if (display.label1)
        listener_.StatusChanged(*display.label1);
    listener_.ElevationRead(Elevation());
    if (display.judgement.outcome == ReportOutcome::Valid)
        ValidReport();
    emit ReadingsChanged();
}

} // namespace zoravek
