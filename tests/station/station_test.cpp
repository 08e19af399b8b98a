// SPDX-License-Identifier: GPL-3.0-or-later
// The station without a window: its commands, the line's life (unplugged, silent, opened again,
// another controller), the park, and the rules a program's turns follow, on a pseudo-terminal
// playing the controller and with Qt Core alone.

#include "station/linelife.h"
#include "station/safety.h"
#include "station/station.h"

#include "hamlib/loader.h"

#include "tests/support/files.h"
#include "tests/support/pty.h"
#include "tests/support/qtwait.h"
#include "tests/support/station_fakes.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace zoravek;
using namespace zoravek::testing;
using namespace std::chrono_literals;

namespace {

// Clicks are measured from this point: (399, 200) lies straight to its right, which is east, or
// 90°.
const MapPoint kCentre { 200, 200 };

// The station is declared last and so destroyed first, while the listener, map and device folders
// handed to it still exist.
class StationTest : public ::testing::Test
{
protected:
    StationTest()
    {
        // The device folders lie inside the temporary folder, so the adapters of the machine
        // running the tests play no part. Creating by-id creates the folders above it too.
        devices.dev = (folder.Path() / "dev").string();
        devices.byId = (folder.Path() / "dev" / "serial" / "by-id").string();
        fs::create_directories(devices.byId);
    }

    Station& Make()
    {
        // The new station is built before the old one is destroyed, and a reference from an
        // earlier call dangles afterwards. `told` and `map` are shared by all stations of a test,
        // so what they gathered carries over.
        station = std::make_unique<Station>(
            told, map, [] { return kCentre; }, devices);
        return *station;
    }
    // The station on the far end's line, opened as a pick in the drop-down opens it.
    Station& OpenOn(const FakeController& line)
    {
        Make().PickPort(line.SlavePath());
        EXPECT_TRUE(station->LineConnected());
        return *station;
    }
    // The bytes only reach the pseudo-terminal here. The station reads them when its events run,
    // so a test waits with WaitFor before it looks at the result.
    void Report(FakeController& line, const std::string& report) { line.Send(report); }
    TIniFile Settings(const std::string& text)
    {
        const fs::path path = folder.Path() / "options.ini";
        std::ofstream(path) << text;
        return TIniFile(path.string());
    }

    TempFolder folder { "station" };
    DeviceFolders devices;
    ToldListener told;
    DrawnMap map;
    std::unique_ptr<Station> station;
};

// Time is passed in as plain values counted from t0, so the states and retry times are checked
// exactly and without waiting.
TEST(LineLife, StatesAndWhenToTryAgain)
{
    const LineLife::Clock::time_point t0 {};
    LineLife life;
    EXPECT_EQ(life.State(), LineState::Closed);
    EXPECT_FALSE(life.RetryDue());

    // A held line is tried again by the clock, kHeldRetry after the attempt that found it held.
    life.Held(t0);
    EXPECT_EQ(life.State(), LineState::Held);
    EXPECT_EQ(life.RetryDue(), t0 + LineLife::kHeldRetry);
    life.Opened(t0);
    EXPECT_EQ(life.State(), LineState::Open);
    EXPECT_FALSE(life.RetryDue()) << "an open line is tried no more";

    // The flag says whether the wait is for a network line: true gives a retry time, while false,
    // further down, gives none.
    life.Await(t0, true);
    EXPECT_TRUE(life.Waiting());
    EXPECT_EQ(life.RetryDue(), t0 + LineLife::kNetworkRetry)
        << "the network has no device to watch";
    // Opening after Reopening must not change the state, or Waiting would turn false while the
    // line is still being waited for.
    life.Reopening();
    life.Opening();
    EXPECT_EQ(life.State(), LineState::Reopening) << "a reopen stays one while it opens";
    EXPECT_TRUE(life.Waiting());
    life.EndWait();
    EXPECT_EQ(life.State(), LineState::Closed);

    life.Await(t0, false);
    EXPECT_FALSE(life.RetryDue()) << "a device is waited for by its folder, not by a clock";
    life.Opening();
    EXPECT_EQ(life.State(), LineState::Opening);
    // EndWait closes a line that is waiting, as it did above from Reopening, but leaves an
    // ordinary opening alone.
    life.EndWait();
    EXPECT_EQ(life.State(), LineState::Opening) << "only a wait ends";
}

TEST(LineLife, SilentThreeSecondsAfterTheFirstUnansweredCommand)
{
    const LineLife::Clock::time_point t0 {};
    LineLife life;
    life.Opened(t0);
    EXPECT_FALSE(life.SilentFrom(false, true)) << "nothing asked, nothing awaited";
    life.CommandSent(t0 + 1s);
    life.CommandSent(t0 + 2s); // a program repeating itself hides no dead line
    // The three seconds run from the first unanswered command: 1 s + 3 s = 4 s. Counted from the
    // second command it would be 5 s, and a program that kept repeating itself would put the
    // silence off for ever.
    EXPECT_EQ(life.SilentFrom(false, true), t0 + 4s);
    EXPECT_FALSE(life.SilentFrom(false, false)) << "a closed line is not silent";
    // One millisecond short of the limit is not yet silence; the limit itself, checked next, is.
    EXPECT_FALSE(life.CheckSilence(t0 + 3999ms, false, true));
    EXPECT_FALSE(life.Silent());
    EXPECT_TRUE(life.CheckSilence(t0 + 4s, false, true));
    EXPECT_TRUE(life.Silent());
    life.ValidReport(t0 + 5s);
    EXPECT_FALSE(life.Silent());
    EXPECT_FALSE(life.SilentFrom(false, true));
    // With the first argument true the antenna is moving, and silence is counted from the last
    // valid report: 5 s + 3 s = 8 s, with no command outstanding.
    EXPECT_EQ(life.SilentFrom(true, true), t0 + 8s) << "a moving antenna is to report";
    life.CommandSent(t0 + 6s);
    // The command at 6 s is still unanswered when the line opens again, and opening wipes it out.
    life.Opened(t0 + 7s);
    EXPECT_FALSE(life.SilentFrom(false, true)) << "a line opened again owes nothing";
}

TEST(SafetyWatch, ATurnIsStoppedWhenItTakesTooLongAndARestingAntennaParked)
{
    const SafetyWatch::Clock::time_point t0 {};
    using Act = SafetyWatch::Act;
    SafetyWatch off;
    // With both limits empty the watch has nothing due, even during a turn and a day later.
    off.Set(std::nullopt, std::nullopt, t0);
    off.Turning(true, t0);
    EXPECT_FALSE(off.Due());
    EXPECT_EQ(off.Check(t0 + 24h), Act::None);

    SafetyWatch watch;
    // The stop limit is 30 s and the idle limit 10 min. Nothing is turning yet, so the only thing
    // due is the park.
    watch.Set(30s, 10min, t0);
    EXPECT_EQ(watch.Due(), t0 + 10min) << "the idle time runs from the start";
    watch.Commanded(t0 + 1s, false);
    watch.Turning(true, t0 + 1s);
    watch.Commanded(t0 + 20s, false);
    watch.Turning(true, t0 + 20s); // a new target on the way is no new wait
    // The turn began at 1 s, so the stop is due at 31 s. The new target at 20 s does not move it,
    // otherwise a stream of targets could keep a stuck turn going without end.
    EXPECT_EQ(watch.StopDue(), t0 + 31s);
    EXPECT_EQ(watch.Check(t0 + 30s), Act::None);
    EXPECT_EQ(watch.Check(t0 + 31s), Act::Stop);
    EXPECT_FALSE(watch.StopDue()) << "stopped once";
    watch.Turning(false, t0 + 31s);

    watch.Turning(true, t0 + 40s);
    // Arriving before the limit cancels the stop, and the next turn counts its own 30 s: from 60 s
    // to 90 s.
    watch.Turning(false, t0 + 50s); // arrived
    EXPECT_FALSE(watch.StopDue());
    watch.Turning(true, t0 + 60s);
    EXPECT_EQ(watch.StopDue(), t0 + 90s) << "a turn after a rest waits afresh";
    watch.Turning(false, t0 + 61s);

    // The idle time runs from the last Commanded, at 20 s. The stop at 31 s and the later Turning
    // calls have not moved it.
    EXPECT_EQ(watch.ParkDue(), t0 + 20s + 10min);
    EXPECT_EQ(watch.Check(t0 + 20s + 10min - 1ms), Act::None);
    EXPECT_EQ(watch.Check(t0 + 20s + 10min), Act::Park);
    EXPECT_FALSE(watch.ParkDue()) << "parked once, until the next command";
    watch.Commanded(t0 + 1h, false);
    EXPECT_EQ(watch.ParkDue(), t0 + 1h + 10min);
    // The second argument marks the command as a park itself. It cancels the idle park instead of
    // starting another ten minutes.
    watch.Commanded(t0 + 2h, true);
    EXPECT_FALSE(watch.ParkDue()) << "a park asked for is parked already";

    SafetyWatch both;
    both.Set(30s, 1min, t0);
    both.Turning(true, t0 + 50s);
    // The stop is due at 50 s + 30 s = 80 s and the park at 60 s. Due gives the earlier of the
    // two, so one timer can serve both.
    EXPECT_EQ(both.Due(), t0 + 1min);
    // At 2 min both are overdue. Each Check hands back one act, the stop before the park, so the
    // caller has to check again to get the second.
    EXPECT_EQ(both.Check(t0 + 2min), Act::Stop) << "the turn stops first";
    EXPECT_EQ(both.Check(t0 + 2min), Act::Park);
}

TEST_F(StationTest, EveryCommandReachesTheLineAndReportsAreTracked)
{
    FakeController line;
    Station& s = OpenOn(line);
    // The click is 199 to the right of the centre on the same height, so the bearing is 90 and the
    // frame carries it as three digits and a carriage return.
    s.Click(399, 200);
    EXPECT_EQ(line.Received(4), "090\r");
    EXPECT_EQ(s.Tracking().moving, 1);
    EXPECT_EQ(s.Tracking().targetAzimuth, 90);
    ASSERT_EQ(map.targets.size(), 1u);

    s.Click(200, 200); // the centre has no direction
    // Nothing may arrive, so the test listens for 200 ms and expects an empty answer.
    EXPECT_EQ(line.Received(1, 200ms), "");

    s.Point(180);
    EXPECT_EQ(line.Received(4), "180\r");
    // A turn given as a number also gets a point on the map, worked out from the bearing, as if it
    // had been clicked.
    EXPECT_EQ(s.Tracking().clickPoint, BearingEndPoint(180, kCentre));

    Report(line, "090\r");
    ASSERT_TRUE(WaitFor([&] { return told.status == "Азимут: 090"; })) << told.status;
    EXPECT_EQ(s.Tracking().currentAzimuth, 90);
    EXPECT_EQ(s.ReportedAzimuth(), 90);
    EXPECT_EQ(map.bearings.back(), 90);

    s.Stop();
    // A stop is a carriage return with no digits before it.
    EXPECT_EQ(line.Received(1), "\r");
    EXPECT_EQ(s.Tracking().moving, 0);
    EXPECT_TRUE(s.StopForProgram());
    EXPECT_EQ(line.Received(1), "\r");
}

TEST_F(StationTest, ProgramsTurnsWhileTheLineIsBusyLeaveOnlyTheNewest)
{
    FakeController line;
    Station& s = OpenOn(line);
    // An idle line takes the first turn at once. True for the next two means accepted, not sent:
    // only one target can wait, and 30 takes the place of 20.
    EXPECT_TRUE(s.Turn(10, std::nullopt, "rotctld"));
    // The first frame still has the line: these wait, each in place of the one before.
    EXPECT_TRUE(s.Turn(20, std::nullopt, "rotctld"));
    EXPECT_TRUE(s.Turn(30, std::nullopt, "N1MM: A"));
    EXPECT_EQ(line.Received(4), "010\r");
    // A turn is announced when it goes out, not when it is accepted, so the second announcement
    // marks the moment 030 was sent. 20 does not appear in the list.
    ASSERT_TRUE(WaitFor([&] { return told.aimed.size() == 2; }));
    EXPECT_EQ(line.Received(4), "030\r");
    EXPECT_FALSE(s.Holding()) << "the replaced target never goes";
    EXPECT_EQ(told.aimed, (std::vector<std::string> { "rotctld → 10°", "N1MM: A → 30°" }));

    // A stop at the desk drops what waits.
    ASSERT_TRUE(WaitFor([&] { return !s.LineBusy(); }));
    // The line is free again, so 40 goes straight out and 50 is left waiting for the stop to drop.
    s.Turn(40, std::nullopt, "rotctld");
    s.Turn(50, std::nullopt, "rotctld");
    EXPECT_TRUE(s.Holding());
    s.Stop();
    EXPECT_FALSE(s.Holding());
    // The five bytes are 040 with its carriage return and then the bare one of the stop. Had 50
    // survived, its digits would stand here.
    EXPECT_EQ(line.Received(5), "040\r\r");
}

TEST_F(StationTest, AProgramsTurnOnAClosedLineIsTroubleNotABox)
{
    Station& s = Make();
    // A program gets its refusal as false and the reason goes to the listener's problem text.
    // Nothing is announced, since nothing was sent.
    EXPECT_FALSE(s.Turn(90, std::nullopt, "rotctld"));
    EXPECT_FALSE(told.problem.empty());
    EXPECT_TRUE(told.aimed.empty());
    EXPECT_FALSE(s.ReportedAzimuth());
}

TEST_F(StationTest, AnUnpluggedAdapterIsWaitedForAndOpenedAgain)
{
    const std::string link = (folder.Path() / "rotator").string();
    auto first = std::make_unique<FakeController>();
    // The station is given a link and not the terminal's own name, so that another terminal can
    // later appear under the same path, as an adapter does when plugged in again.
    fs::create_symlink(first->SlavePath(), link);
    Station& s = Make();
    s.PickPort(link);
    ASSERT_TRUE(s.LineConnected());

    first->HangUp();
    ASSERT_TRUE(WaitFor([&] { return s.State() == LineState::Awaiting; }));
    EXPECT_EQ(told.status, "Порт отключён, жду подключения");
    EXPECT_NE(told.problem.find("ReadFile function failed"), std::string::npos) << told.problem;
    EXPECT_TRUE(s.AwaitingPort());

    FakeController second;
    // The old link has to go first: create_symlink fails on a path that exists.
    fs::remove(link);
    fs::create_symlink(second.SlavePath(), link);
    ASSERT_TRUE(WaitFor([&] { return s.LineConnected(); }));
    EXPECT_EQ(s.State(), LineState::Open);
    // The listener is told which port came back, and both the waiting status and the read error
    // are cleared.
    EXPECT_EQ(told.back, (std::vector<std::string> { link }));
    EXPECT_EQ(told.status, "");
    EXPECT_EQ(told.problem, "");
    // A turn that arrives at the second terminal proves the station writes to the new device and
    // not to the old descriptor.
    s.Point(45);
    EXPECT_EQ(second.Received(4), "045\r");
}

TEST_F(StationTest, APseudoTerminalThatGoesIsNoPortToWaitFor)
{
    auto line = std::make_unique<FakeController>();
    // Here the port is picked by the terminal's own path. When it hangs up the station asks for
    // another port instead of waiting, unlike the link in the test before.
    Station& s = OpenOn(*line);
    line->HangUp();
    ASSERT_TRUE(WaitFor([&] { return told.status == "Измените порт"; })) << told.status;
    EXPECT_FALSE(s.AwaitingPort());
    EXPECT_FALSE(s.LineConnected());
}

TEST_F(StationTest, AControllerThatStopsAnsweringIsSilentUntilItReports)
{
    FakeController line;
    Station& s = OpenOn(line);
    s.Point(90);
    EXPECT_EQ(line.Received(4), "090\r");
    // This wait is in real time: the command must go unanswered for about three seconds before the
    // station calls the line silent.
    ASSERT_TRUE(WaitFor([&] { return s.Silent(); }));
    EXPECT_EQ(told.status, "Контроллер не отвечает");
    // The report need not match the target: 050 ends the silence although the antenna was sent to
    // 90.
    Report(line, "050\r");
    ASSERT_TRUE(WaitFor([&] { return !s.Silent(); }));
    EXPECT_EQ(told.status, "Азимут: 050");
}

TEST_F(StationTest, AnotherControllerForgetsTheTargetAndOpensOnItsPort)
{
    FakeController line;
    FakeController other;
    Station& s = OpenOn(line);
    // The report comes first so that there is a known heading of 100 for the target to fall back
    // to after the switch.
    Report(line, "100\r");
    ASSERT_TRUE(WaitFor([&] { return s.Tracking().currentAzimuth == 100; }));
    s.Point(200);
    EXPECT_EQ(line.Received(4), "200\r");

    RotatorChoice choice;
    choice.offset = 10;
    // The switch only drops the old line and takes over the new settings. The new port opens with
    // ReopenLine, so the checks in between see the station with no line at all.
    s.SwitchController(choice, other.SlavePath());
    EXPECT_FALSE(s.Port().Connected()) << "the old one lets go first";
    EXPECT_EQ(s.Tracking().moving, 0);
    // The target of 200 belonged to the old controller. It returns to the last reported heading,
    // so nothing is left to turn to.
    EXPECT_EQ(s.Tracking().targetAzimuth, 100);
    EXPECT_EQ(s.Tracking().offset, 10);
    s.ReopenLine();
    ASSERT_TRUE(s.LineConnected());
    EXPECT_EQ(s.Port().Port(), other.SlavePath());
    s.Point(90);
    // The offset is taken off the bearing before it is sent: 90 - 10 = 80.
    EXPECT_EQ(other.Received(4), "080\r") << "the new offset";
    EXPECT_EQ(line.Received(1, 200ms), "");
}

TEST_F(StationTest, ThePark)
{
    struct Row
    {
        std::string setting;
        // Besides the expected bytes, this also says whether ParkSet and ParkAntenna are to be
        // true.
        std::optional<std::string> frame; // nullopt: no park
        bool problem;
    };
    const std::vector<Row> rows {
        { "", std::nullopt, false },
        { "Park=225\nParkOnExit=1\n", "225\r", false },
        { "Park=-90\n", "270\r", false },
        { "Park=north\n", std::nullopt, true },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.setting);
        FakeController line;
        Station& s = OpenOn(line);
        const auto problem = s.ReadPark(Settings("[Rotator]\n" + row.setting));
        EXPECT_EQ(problem.has_value(), row.problem);
        EXPECT_EQ(s.ParkSet(), row.frame.has_value());
        EXPECT_EQ(s.ParkAntenna(), row.frame.has_value());
        if (row.frame) {
            EXPECT_EQ(line.Received(4), *row.frame);
            EXPECT_EQ(s.Tracking().moving, 1);
        }
        const bool onExit = row.setting.find("ParkOnExit=1") != std::string::npos;
        // Parking on closing needs ParkOnExit as well as a park. With Park=-90 alone the antenna
        // parks on request but not on exit.
        EXPECT_EQ(s.ParkForClosing(), onExit);
        if (onExit) {
            EXPECT_EQ(line.Received(4), *row.frame);
        }
        // Closing before `line` goes out of scope also keeps the row's end from looking like an
        // unplugged port.
        s.CloseLine();
        EXPECT_FALSE(s.ParkForClosing()) << "nothing parks over a closed line";
    }
}

// The guards with the time passed in: a turn that has not arrived is stopped as СТОП stops it, and
// an antenna without a command for ParkAfter is parked, each said over the map.
TEST_F(StationTest, ATurnTakingTooLongIsStoppedAndARestingAntennaParked)
{
    FakeController line;
    Station& s = OpenOn(line);
    ASSERT_EQ(s.ReadPark(Settings("[Rotator]\nPark=225\n")), std::nullopt);
    const TIniFile settings = Settings("[Rotator]\nPark=225\nMoveTimeout=30\nParkAfter=10\n");
    ASSERT_EQ(s.ReadSafety(settings), std::nullopt);

    // The first turn is reported as arrived, which must cancel its stop: a check 31 s later sends
    // nothing.
    s.Point(100);
    EXPECT_EQ(line.Received(4), "100\r");
    Report(line, "100\r");
    ASSERT_TRUE(WaitFor([&] { return s.Tracking().moving == 0; }));
    s.WatchSafety(LineLife::Clock::now() + 31s);
    EXPECT_EQ(line.Received(1, 200ms), "") << "an antenna that arrived is not stopped";

    s.Point(90);
    // The time is taken just after the command, so checks at 29 s and 31 s stand clear of the 30 s
    // limit on either side, however slowly the test runs between them.
    const auto turned = LineLife::Clock::now();
    EXPECT_EQ(line.Received(4), "090\r");
    s.WatchSafety(turned + 29s);
    EXPECT_EQ(line.Received(1, 200ms), "");
    s.WatchSafety(turned + 31s);
    EXPECT_EQ(line.Received(1), "\r");
    EXPECT_EQ(s.Tracking().moving, 0);
    EXPECT_EQ(told.aimed, (std::vector<std::string> { "Поворот не закончился за 30 с — стоп" }));

    // The guard's own stop is no command: the idle time runs from the turn to 90.
    s.WatchSafety(turned + 9min);
    EXPECT_EQ(line.Received(1, 200ms), "");
    // Ten minutes after `turned` is slightly more than ten after the command itself, so the park
    // is due. Had the stop at 31 s counted as a command, it would not be.
    s.WatchSafety(turned + 10min);
    EXPECT_EQ(line.Received(4), "225\r");
    EXPECT_EQ(told.aimed.back(), "Нет команд 10 мин — парковка");
    Report(line, "225\r");
    ASSERT_TRUE(WaitFor([&] { return s.Tracking().moving == 0; }));
    // The park's own turn does not start the idle time again, so five hours later there is still
    // nothing to send.
    s.WatchSafety(turned + 5h);
    EXPECT_EQ(line.Received(1, 200ms), "") << "parked once until the next command";
}

TEST_F(StationTest, TheGuardsOwnTimerStopsATurn)
{
    FakeController line;
    Station& s = OpenOn(line);
    // The limit takes fractions of a second. Here no time is passed in: the station's own timer
    // has to fire while WaitFor runs the events.
    ASSERT_EQ(s.ReadSafety(Settings("[Rotator]\nMoveTimeout=0.2\n")), std::nullopt);
    s.Point(90);
    EXPECT_EQ(line.Received(4), "090\r");
    ASSERT_TRUE(WaitFor([&] { return !told.aimed.empty(); }));
    EXPECT_EQ(line.Received(1), "\r");
    EXPECT_EQ(told.aimed, (std::vector<std::string> { "Поворот не закончился за 0.2 с — стоп" }));
}

// A program's count and the unwind start turns as a click does: the guard stops them too.
TEST_F(StationTest, TheGuardStopsTurnsToACountAndTheUnwind)
{
    FakeController line;
    RotatorChoice yaesu;
    yaesu.range = RotatorRange { 0, 450 };
    // The controller is chosen before the port is picked, so the line opens with the range already
    // known.
    Make().ChooseController(yaesu);
    Station& s = *station;
    s.PickPort(line.SlavePath());
    ASSERT_EQ(s.ReadSafety(Settings("[Rotator]\nMoveTimeout=30\n")), std::nullopt);

    EXPECT_TRUE(s.TurnToCount(400, std::nullopt, "rotctld"));
    EXPECT_EQ(line.Received(4), "400\r");
    s.WatchSafety(LineLife::Clock::now() + 31s);
    EXPECT_EQ(line.Received(1), "\r");

    // The report sets the count to 400, which is what Unwind works from: 400 - 360 = 40, the same
    // heading one turn back.
    Report(line, "400\r");
    ASSERT_TRUE(WaitFor([&] { return s.ReportedCount() == 400 && s.Tracking().moving == 0; }));
    // Unwind is asked for only once the line is free, so its frame goes out at once and can be
    // read straight after.
    ASSERT_TRUE(WaitFor([&] { return !s.LineBusy(); }));
    ASSERT_TRUE(s.Unwind());
    EXPECT_EQ(line.Received(4), "040\r");
    s.WatchSafety(LineLife::Clock::now() + 31s);
    EXPECT_EQ(line.Received(1), "\r");
}

TEST_F(StationTest, GuardSettingsThatDoNotFitAreSaidAndOff)
{
    // The last two flags tell whether each guard is on after reading. A setting that is refused
    // must leave its guard off, not at some default.
    struct Row
    {
        std::string setting;
        bool problem;
        bool move;
        bool park;
    };
    const std::vector<Row> rows {
        { "", false, false, false }, { "MoveTimeout=0\nParkAfter=0\n", false, false, false },
        { "Park=0\nMoveTimeout=90\nParkAfter=15\n", false, true, true },
        { "MoveTimeout=soon\n", true, false, false }, { "MoveTimeout=-5\n", true, false, false },
        { "Park=0\nParkAfter=2000\n", true, false, false },
        { "ParkAfter=5\n", true, false, false }, // nowhere to park
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.setting);
        Station& s = Make();
        const TIniFile settings = Settings("[Rotator]\n" + row.setting);
        // The park is read first because ParkAfter is accepted only when there is somewhere to
        // park.
        s.ReadPark(settings);
        EXPECT_EQ(s.ReadSafety(settings).has_value(), row.problem);
        EXPECT_EQ(s.Safety().MoveTimeout().has_value(), row.move);
        EXPECT_EQ(s.Safety().ParkAfter().has_value(), row.park);
    }
}

// A Yaesu that turns 450°: reports past north are valid and shown with their count, every
// command takes the count nearest the antenna, a program's count goes as it is, and the unwind
// turns back into the first turn.
TEST_F(StationTest, ARangePastNorthOnTheThreeDigitLine)
{
    FakeController line;
    RotatorChoice yaesu;
    yaesu.range = RotatorRange { 0, 450 };
    Make().ChooseController(yaesu);
    Station& s = *station;
    s.PickPort(line.SlavePath());
    ASSERT_TRUE(s.LineConnected());

    Report(line, "350\r");
    ASSERT_TRUE(WaitFor([&] { return told.status == "Азимут: 350"; })) << told.status;
    // A heading of 20 is count 20 or 380 in this range. From 350 the first is 330° away and the
    // second 30°, so 380 is sent.
    s.Point(20);
    EXPECT_EQ(line.Received(4), "380\r") << "on past north, not 330° back through the stop";
    Report(line, "400\r");
    // The count 400 is heading 400 - 360 = 40. The status shows both, while the map gets the
    // heading alone.
    ASSERT_TRUE(WaitFor([&] { return told.status == "Азимут: 040 (400)"; })) << told.status;
    EXPECT_EQ(s.ReportedAzimuth(), 40);
    EXPECT_EQ(s.ReportedCount(), 400);
    EXPECT_EQ(map.bearings.back(), 40);
    EXPECT_EQ(s.Tracking().moving, 1) << "bound for 380, not yet there";
    // 451 is one past the end of the range, so it is reported as outside it and not folded to 91.
    Report(line, "451\r");
    ASSERT_TRUE(WaitFor([&] { return told.status == "Вне диапазона 0..450: 451"; })) << told.status;
    Report(line, "378\r");
    ASSERT_TRUE(WaitFor([&] { return s.ReportedCount() == 378; }));
    // 378 is two short of the target and already counts as arrived, whereas 400 above, twenty past
    // it, did not.
    EXPECT_EQ(s.Tracking().moving, 0);

    // From 378 the count 450 is 72° away and 90 is 288°.
    s.Click(399, 200); // east: 450 is nearer than 90
    EXPECT_EQ(line.Received(4), "450\r");
    ASSERT_TRUE(WaitFor([&] { return !s.LineBusy(); }));
    // The nearest count for this heading would be 370. TurnToCount sends 010 as given, a long way
    // back, because the caller asked for a count and not a heading.
    EXPECT_TRUE(s.TurnToCount(10, std::nullopt, "rotctld"));
    EXPECT_EQ(line.Received(4), "010\r") << "the program chose the count";
    EXPECT_EQ(told.aimed.back(), "rotctld → 10°");

    Report(line, "400\r");
    ASSERT_TRUE(WaitFor([&] { return s.ReportedCount() == 400; }));
    EXPECT_EQ(s.Unwind(), "Разматываю кабель: 400 → 040");
    EXPECT_EQ(line.Received(4), "040\r");
    Report(line, "040\r");
    ASSERT_TRUE(WaitFor([&] { return s.ReportedCount() == 40; }));
    // At 40 the cable is in its first turn, so Unwind answers with a message and sends nothing.
    EXPECT_EQ(s.Unwind(), "Кабель не закручен: 040 в первом обороте 0..450");
    EXPECT_EQ(line.Received(1, 200ms), "");
}

// Without a range the line is as ever: 400 is out of range, north goes as 000, and there is no
// cable to unwind.
TEST_F(StationTest, WithoutARangeTheLineIsAsEver)
{
    FakeController line;
    Station& s = OpenOn(line);
    Report(line, "350\r");
    ASSERT_TRUE(WaitFor([&] { return told.status == "Азимут: 350"; })) << told.status;
    s.Point(0);
    EXPECT_EQ(line.Received(4), "000\r");
    Report(line, "400\r");
    ASSERT_TRUE(WaitFor([&] { return told.status == "Азимут больше 360: 400"; })) << told.status;
    // The refused 400 leaves the last valid count in place.
    EXPECT_EQ(s.ReportedCount(), 350);
    // With no range there is no message either, which differs from the untwisted cable above,
    // where Unwind does answer.
    EXPECT_EQ(s.Unwind(), std::nullopt);
}

// Hamlib's dummy counts -180..450 as a GS-232B does, from 0 at six degrees a second: a stop at
// south is followed west of north in negative counts, both ways.
TEST_F(StationTest, ARangeOnAHamlibController)
{
    // The plugin's path is set before the controller is chosen and opened, so it is there when
    // Hamlib is first needed.
    HamlibPluginFile = ZORAVEK_HAMLIB_PLUGIN;
    Station& s = Make();
    RotatorChoice dummy;
    dummy.model = 1;
    dummy.pollMs = 50;
    dummy.range = RotatorRange { -180, 180 };
    s.ChooseController(dummy);
    s.Port().SetPort("dummy");
    s.OpenLine();
    // Opening goes on in the background, so the first report is awaited before turning: it gives
    // the count the turn starts from.
    ASSERT_TRUE(WaitFor([&] { return s.ReportedAzimuth().has_value(); }));
    EXPECT_TRUE(s.TurnToCount(-10, std::nullopt, "rotctld"));
    ASSERT_TRUE(WaitFor([&] { return s.ReportedCount() == -10; })) << told.status;
    // The count -10 is heading -10 + 360 = 350.
    EXPECT_EQ(s.ReportedAzimuth(), 350);
    EXPECT_EQ(told.status, "Азимут: 350 (-10)");
    ASSERT_TRUE(WaitFor([&] { return !s.LineBusy(); }));
    // Heading 355 lies outside -180..180 as a count, so it is taken as 355 - 360 = -5, which is
    // also only 5° from where the antenna stands.
    EXPECT_TRUE(s.Turn(355, std::nullopt, "rotctld"));
    ASSERT_TRUE(WaitFor([&] { return s.ReportedCount() == -5; })) << told.status;
    ASSERT_TRUE(WaitFor([&] { return s.Tracking().moving == 0; }));
}

// A Hamlib controller (Hamlib's dummy) opens on its worker: until it has, a program's turn is
// refused at once and the status says so; then turns and reports go as on the default line, and
// a switch back to the three-digit protocol lets go of it.
TEST_F(StationTest, AHamlibControllerRefusesProgramsUntilItHasOpened)
{
    HamlibPluginFile = ZORAVEK_HAMLIB_PLUGIN;
    Station& s = Make();
    RotatorChoice dummy;
    dummy.model = 1;
    dummy.pollMs = 50;
    s.ChooseController(dummy);
    s.Port().SetPort("dummy");
    s.OpenLine();
    // OpenLine returns before the controller has opened, so these checks see the state in between,
    // before any events have run.
    EXPECT_TRUE(s.LineOpening());
    EXPECT_EQ(s.State(), LineState::Opening);
    EXPECT_EQ(told.status, "Контроллер открывается…");
    // The turn is refused outright, not kept for later: after the opening, the list of announced
    // turns holds only the 10° asked for then.
    EXPECT_FALSE(s.Turn(90, std::nullopt, "rotctld"));
    EXPECT_TRUE(told.aimed.empty());

    ASSERT_TRUE(WaitFor([&] { return s.LineConnected(); })) << told.refused.size();
    EXPECT_EQ(s.State(), LineState::Open);
    EXPECT_NE(told.status, "Контроллер открывается…") << "cleared, or the first report's";
    ASSERT_TRUE(WaitFor([&] { return s.ReportedAzimuth().has_value(); }));
    EXPECT_TRUE(s.Turn(10, std::nullopt, "rotctld"));
    EXPECT_EQ(told.aimed, (std::vector<std::string> { "rotctld → 10°" }));
    ASSERT_TRUE(WaitFor([&] { return s.Tracking().currentAzimuth == 10; }));
    EXPECT_EQ(s.Tracking().moving, 0);

    FakeController line;
    // A default RotatorChoice is the three-digit protocol, so the turn at the end can be read as
    // plain bytes on the fake line.
    s.SwitchController(RotatorChoice {}, line.SlavePath());
    EXPECT_FALSE(s.LineConnected());
    s.ReopenLine();
    ASSERT_TRUE(s.LineConnected());
    s.Point(10);
    EXPECT_EQ(line.Received(4), "010\r");
    // The streamed part is evaluated only when the check fails, and then the list has a first
    // entry, so front is not called on an empty one.
    EXPECT_TRUE(told.refused.empty()) << told.refused.front();
}

} // namespace

int main(int argc, char** argv)
{
    // The station's timers and line events need Qt's application object, which therefore has to
    // exist before the first test and until the last has ended.
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
