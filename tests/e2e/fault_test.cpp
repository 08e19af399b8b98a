// SPDX-License-Identifier: GPL-3.0-or-later
// The program's window against a broken line, broken files and a busy port: it must stay
// responsive, show what went wrong and end clean.

#include "ui/errorbox.h"
#include "ui/form1.h"

#include "tests/support/files.h"
#include "tests/support/pty.h"
#include "tests/support/qtwait.h"
#include "tests/support/simulator.h"
#include "tests/support/window_fixture.h"
#include "tests/support/window_view.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <iostream>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <random>
#include <spawn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;
namespace fs = std::filesystem;
using namespace zoravek;
using namespace zoravek::testing;

namespace {

const QColor kOldMapColour(200, 220, 240);
const QColor kNewMapColour(40, 160, 60);
const QColor kWhite(255, 255, 255);

// What a modal box or dialog does to the reports: a nested event loop that runs until the
// condition holds (or a generous deadline passes).
template <class Predicate> bool NestedLoopUntil(Predicate done, int ms = 20000)
{
    QEventLoop loop;
    bool met = false;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done()) {
            met = true;
            loop.quit();
        }
    });
    check.start(10);
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    return met;
}

// A timer on the window's thread: the longest gap between its firings shows whether the thread
// was ever kept from its events.
class GapMeter
{
public:
    GapMeter()
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const auto now = Clock::now();
            longest_ = std::max(longest_, now - last_);
            last_ = now;
            ++firings_;
        });
        Restart();
        timer_.start(10);
    }
    void Restart()
    {
        last_ = Clock::now();
        longest_ = {};
        firings_ = 0;
    }
    int Firings() const { return firings_; }
    long LongestMs() const
    {
        return static_cast<long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(longest_).count());
    }

private:
    using Clock = std::chrono::steady_clock;
    QTimer timer_;
    Clock::time_point last_;
    Clock::duration longest_ {};
    int firings_ = 0;
};

void WriteBytes(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string RandomBytes(std::size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> byte(0, 255);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(byte(random));
    return bytes;
}

class Faults : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ini = dir / "options.ini";
        map = (dir / "map.bmp").string();
        newMap = (dir / "new.bmp").string();
        SavePlainMap(map, kOldMapColour);
        SavePlainMap(newMap, kNewMapColour);
    }
    void TearDown() override
    {
        if (form)
            EndClean();
        sim.reset();
    }

    void StoreSettings(const std::string& port)
    {
        std::ofstream(ini) << "[ComPort]\nComPort1=" << port << "\n[Image]\nImage1=" << map << "\n";
    }

    TForm1& StartForm(const std::string& settingsPath)
    {
        settings = std::make_unique<TIniFile>(settingsPath);
        form = std::make_unique<TForm1>(*settings, tracking, WithNoHostPorts());
        form->show();
        // The meter watches what follows start-up: the first paint may take long on a slow run.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        gaps.Restart();
        return *form;
    }

    // The window on a fake controller's line, the port open and the map loaded.
    TForm1& StartOn(FakeController& line)
    {
        StoreSettings(line.SlavePath());
        TForm1& f = StartForm(ini.string());
        EXPECT_TRUE(View().PortOpen()) << (boxes.empty() ? "" : boxes.front());
        return f;
    }

    // The window closes as the operator closes it: settings written, port closed, window gone.
    void EndClean()
    {
        EXPECT_TRUE(WaitFor([&] { return gaps.Firings() >= 3; })) << "the meter never fired";
        std::cout << "[ gaps     ] longest gap between timer firings: " << gaps.LongestMs()
                  << " ms\n";
        EXPECT_LT(gaps.LongestMs(), 1000) << "the window's thread stalled";
        form->close();
        EXPECT_FALSE(form->isVisible()) << "the window refused to close";
        EXPECT_FALSE(View().PortOpen());
        form.reset();
        EXPECT_EQ(Form1, nullptr);
    }

    // Sends the report again and again until the window shows it: a report that lands after
    // noise may be judged together with the noise, the next one starts clean.
    bool ReportHandled(FakeController& line, int azimuth)
    {
        char text[8];
        std::snprintf(text, sizeof text, "%03d", azimuth);
        const std::string shown = std::string("Азимут: ") + text;
        for (int i = 0; i < 100; ++i) {
            line.Send(std::string(text) + "\r");
            if (WaitFor([&] { return Label1() == shown; }, 200))
                return true;
        }
        return false;
    }

    WindowView View() const { return WindowView(*form); }
    std::string Label1() const { return View().Label1(); }
    std::string Label2() const { return View().Label2(); }
    QColor Pixel(int x, int y) const { return View().Pixel(x, y); }

    TempFolder folder { "fault" };
    const fs::path& dir = folder.Path();
    ErrorBoxes errorBoxes;
    fs::path ini;
    std::string map;
    std::string newMap;
    std::vector<std::string>& boxes = errorBoxes.messages;
    std::unique_ptr<Simulator> sim;
    std::unique_ptr<TIniFile> settings;
    TrackingState tracking;
    GapMeter gaps;
    std::unique_ptr<TForm1> form;
};

TEST_F(Faults, FarSideHangsUpInTheMiddleOfAReport)
{
    FakeController line;
    StartOn(line);
    ASSERT_TRUE(ReportHandled(line, 123));
    line.Send("12");
    line.HangUp();
    EXPECT_TRUE(WaitFor([&] { return Label1() == "Измените порт"; }));
    EXPECT_TRUE(WaitFor([&] { return !View().PortOpen(); }));
    EXPECT_FALSE(Label2().empty()) << "the read error is shown";
    EXPECT_TRUE(boxes.empty()) << boxes.front();
}

TEST_F(Faults, SimulatorHangsUpBetweenReports)
{
    const std::string link = (dir / "rotator").string();
    sim = std::make_unique<Simulator>(
        std::vector<std::string> { "--interval", "20", "--hangup-after", "10" }, link);
    ASSERT_TRUE(sim->Ready());
    StoreSettings(link);
    StartForm(ini.string());
    // Its link goes with it: the window waits for it to come back.
    EXPECT_TRUE(WaitFor([&] { return Label1() == "Порт отключён, жду подключения"; }));
    EXPECT_TRUE(WaitFor([&] { return !View().PortOpen(); }));
    EXPECT_TRUE(boxes.empty()) << boxes.front();
}

struct Noise
{
    const char* name;
    std::string bytes;
};

// Test names print the row, not its bytes.
void PrintTo(const Noise& row, std::ostream* out)
{
    *out << row.name;
}

class LineNoise : public Faults, public ::testing::WithParamInterface<Noise>
{
};

// Noise floods the line from another thread while the window keeps handling what arrives; once
// it stops, a valid report is shown again.
TEST_P(LineNoise, WindowStaysResponsiveAndReportsComeBack)
{
    FakeController line;
    StartOn(line);
    ASSERT_TRUE(ReportHandled(line, 123));
    std::thread writer([&] { line.Send(GetParam().bytes); });
    // Join without blocking the window's thread: the writer ends once the port drained it all.
    std::atomic<bool> done = false;
    std::thread waiter([&] {
        writer.join();
        done = true;
    });
    const bool drained = WaitFor([&] { return done.load(); }, 120000);
    if (!drained) {
        line.HangUp(); // unblocks the writer
        WaitFor([&] { return done.load(); }, 20000);
    }
    waiter.join();
    ASSERT_TRUE(drained) << "the noise was never taken off the line";
    EXPECT_TRUE(View().PortOpen());
    EXPECT_TRUE(ReportHandled(line, 234));
    EXPECT_TRUE(boxes.empty()) << boxes.front();
}

INSTANTIATE_TEST_SUITE_P(Faults, LineNoise,
    ::testing::Values(Noise { "OneMegabyteOfRandomBytes", RandomBytes(1 << 20, 5) },
        Noise { "HundredThousandBareCRs", std::string(100000, '\r') },
        Noise { "SixtyFourKilobytesWithoutCR", std::string(64 * 1024, '7') }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Faults, ReportsAreHandledWhileTheErrorBoxIsOpen)
{
    FakeController line;
    StartOn(line);
    ASSERT_TRUE(ReportHandled(line, 123));
    bool seenInside = false;
    ShowErrorBox = [&](QWidget*, const std::string& message) {
        boxes.push_back(message);
        line.Send("090\r");
        seenInside = NestedLoopUntil([&] { return Label1() == "Азимут: 090"; });
        EXPECT_EQ(Pixel(5, 5), kOldMapColour) << "the reload inside the box uses the map path";
        EXPECT_EQ(View().MapFile(), map);
    };
    View().ChooseMapFile()
        = [&] { return std::optional<std::string>((dir / "missing.bmp").string()); };
    View().PressMap();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Cannot open file " + (dir / "missing.bmp").string());
    EXPECT_TRUE(seenInside) << "a report arriving while the box was open was not handled";
    EXPECT_EQ(View().MapFile(), map);
    EXPECT_TRUE(ReportHandled(line, 270));
}

TEST_F(Faults, ReportsAreHandledWhileTheMapDialogIsOpen)
{
    FakeController line;
    StartOn(line);
    ASSERT_TRUE(ReportHandled(line, 123));
    bool seenInside = false;
    View().ChooseMapFile() = [&] {
        line.Send("090\r");
        seenInside = NestedLoopUntil([&] { return Label1() == "Азимут: 090"; });
        EXPECT_EQ(Pixel(5, 5), kOldMapColour) << "the reload inside the dialog uses the old path";
        EXPECT_EQ(View().MapFile(), map);
        return std::optional<std::string>(newMap);
    };
    View().PressMap();
    EXPECT_TRUE(seenInside) << "a report arriving while the dialog was open was not handled";
    EXPECT_EQ(View().MapFile(), newMap);
    ASSERT_TRUE(ReportHandled(line, 270));
    EXPECT_EQ(Pixel(5, 5), kNewMapColour);
    EXPECT_TRUE(boxes.empty()) << boxes.front();
}

struct BrokenMap
{
    const char* name;
    std::function<std::string(const std::string& good)> bytes;
    const char* message; // nullptr: what there is of the picture loads
};

// Test names print the row, not its bytes.
void PrintTo(const BrokenMap& row, std::ostream* out)
{
    *out << row.name;
}

class MapReplaced : public Faults, public ::testing::WithParamInterface<BrokenMap>
{
};

// The map file changes under the running program: the report that meets a broken file draws on
// white and says why; the next report after the file is mended draws on the map again.
TEST_P(MapReplaced, BetweenTwoReports)
{
    FakeController line;
    StartOn(line);
    ASSERT_TRUE(ReportHandled(line, 123));
    EXPECT_EQ(Pixel(5, 5), kOldMapColour);
    const std::string good = ReadFile(map);
    WriteBytes(map, GetParam().bytes(good));
    ASSERT_TRUE(ReportHandled(line, 180));
    if (GetParam().message) {
        EXPECT_EQ(Label2(), GetParam().message);
        EXPECT_EQ(Pixel(5, 5), kWhite);
    } else {
        EXPECT_EQ(Label2(), "");
        EXPECT_EQ(Pixel(5, 395), kOldMapColour) << "the rows the file still holds are drawn";
    }
    EXPECT_EQ(Pixel(200, 300), QColor(255, 0, 0)) << "the bearing line toward 180";
    WriteBytes(map, good);
    ASSERT_TRUE(ReportHandled(line, 300));
    EXPECT_EQ(Label2(), "");
    EXPECT_EQ(Pixel(5, 5), kOldMapColour);
    EXPECT_EQ(View().MapFile(), map);
    EXPECT_TRUE(boxes.empty()) << boxes.front();
}

std::string HugeHeader(const std::string& good)
{
    std::string bytes = good.substr(0, 54 + 1024);
    // 60000 by 60000 pixels of 32 bits: far more than any map we decode.
    const std::int32_t side = 60000;
    std::memcpy(bytes.data() + 18, &side, 4);
    std::memcpy(bytes.data() + 22, &side, 4);
    return bytes;
}

INSTANTIATE_TEST_SUITE_P(Faults, MapReplaced,
    ::testing::Values(
        BrokenMap { "TruncatedInTheHeader",
            [](const std::string& good) { return good.substr(0, 30); }, "Stream read error" },
        BrokenMap { "TruncatedInThePixels",
            [](const std::string& good) { return good.substr(0, good.size() / 2); }, nullptr },
        BrokenMap { "HeaderClaimsAHugePicture", HugeHeader, "Bitmap image is not valid" },
        BrokenMap {
            "Empty", [](const std::string&) { return std::string(); }, "Stream read error" }),
    [](const auto& info) { return std::string(info.param.name); });

// The file changes in ways that leave its size and modification second alone: the next report
// shows the new map all the same.
TEST_F(Faults, MapChangedWithinTheSameSecondShowsAtTheNextReport)
{
    const struct
    {
        const char* name;
        bool rename; // else rewritten in place
    } rows[] = { { "rewritten in place", false }, { "replaced by rename", true } };
    FakeController line;
    StartOn(line);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SavePlainMap(map, kOldMapColour);
        ASSERT_TRUE(ReportHandled(line, 123));
        ASSERT_EQ(Pixel(5, 5), kOldMapColour);
        struct stat before
        {
        };
        ASSERT_EQ(::stat(map.c_str(), &before), 0);
        timespec times[2] = { { 0, UTIME_OMIT }, before.st_mtim };
        if (row.rename) {
            SavePlainMap(newMap, kNewMapColour);
            ASSERT_EQ(::utimensat(AT_FDCWD, newMap.c_str(), times, 0), 0);
            ASSERT_EQ(std::rename(newMap.c_str(), map.c_str()), 0);
        } else {
            const std::string bytes = [&] {
                SavePlainMap(newMap, kNewMapColour);
                return ReadFile(newMap);
            }();
            ASSERT_EQ(bytes.size(), static_cast<std::size_t>(before.st_size));
            std::fstream(map, std::ios::binary | std::ios::in | std::ios::out) << bytes;
            times[1].tv_nsec = before.st_mtim.tv_nsec == 0 ? 1 : before.st_mtim.tv_nsec - 1;
            ASSERT_EQ(::utimensat(AT_FDCWD, map.c_str(), times, 0), 0);
        }
        ASSERT_TRUE(ReportHandled(line, 180));
        EXPECT_EQ(Pixel(5, 5), kNewMapColour);
        EXPECT_EQ(Pixel(200, 300), QColor(255, 0, 0));
        EXPECT_EQ(Label2(), "");
    }
    EXPECT_EQ(View().MapFile(), map);
    EXPECT_TRUE(boxes.empty()) << boxes.front();
}

TEST_F(Faults, SettingsFileOfBinaryGarbageStartsWithDefaults)
{
    std::string garbage = RandomBytes(8192, 11);
    WriteBytes(ini, garbage);
    StartForm(ini.string());
    EXPECT_EQ(Label1(), "Выберите порт");
    EXPECT_EQ(Label2(), "Выберите карту");
    EXPECT_FALSE(View().PortOpen());
    EXPECT_TRUE(View().MapEmpty());
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    // Nothing is to happen: what start-up left queued has run, and a write would be done.
    ASSERT_TRUE(RunQueued());
    QTest::qWait(50);
    EXPECT_EQ(ReadFile(ini), garbage) << "the file changed before the program wrote it";

    View().Map().SetMapFilePath(map);
    EndClean();
    const std::string written = ReadFile(ini);
    EXPECT_NE(written.find("[Image]"), std::string::npos);
    EXPECT_EQ(TIniFile(ini.string()).ReadSetting("Image", "Image1", "?"), map);
}

struct RefusedWrite
{
    const char* name;
    std::function<fs::path(const fs::path& dir)> prepare; // returns the settings file's path
    std::function<void(const fs::path& dir)> mend;
    // What the error box says after "Настройки не сохранены: ", up to "Файл".
    std::function<std::string(const fs::path& dir)> why;
};

// Test names print the row, not its bytes.
void PrintTo(const RefusedWrite& row, std::ostream* out)
{
    *out << row.name;
}

class SettingsRefused : public Faults, public ::testing::WithParamInterface<RefusedWrite>
{
};

// Closing while the settings file cannot be written: the error box tells why and what became of
// the file, the window closes all the same, and an old settings file is kept whole.
TEST_P(SettingsRefused, SaidAndTheWindowClosesWithTheOldFileWhole)
{
    FakeController line;
    StoreSettings(line.SlavePath());
    const fs::path path = GetParam().prepare(dir);
    const bool there = fs::exists(path);
    const std::string before = fs::is_regular_file(path) ? ReadFile(path) : std::string();
    TForm1& f = StartForm(path.string());
    EXPECT_EQ(View().PortOpen(), !before.empty());

    EXPECT_TRUE(f.close());
    GetParam().mend(dir);
    EXPECT_FALSE(f.isVisible());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0],
        "Настройки не сохранены: " + GetParam().why(dir) + ". Файл " + path.string()
            + (there ? " оставлен как был." : " не создан."));
    if (!before.empty()) {
        EXPECT_EQ(ReadFile(path), before);
    }
    EXPECT_FALSE(View().PortOpen()) << "the port is let go";
}

// A full disk: no file may grow past a few bytes while the limit holds.
void LimitFileSize(rlim_t bytes)
{
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit {};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
}

INSTANTIATE_TEST_SUITE_P(Faults, SettingsRefused,
    ::testing::Values(RefusedWrite { "FolderInItsPlace",
                          [](const fs::path& dir) {
                              fs::remove(dir / "options.ini");
                              fs::create_directories(dir / "options.ini" / "inside");
                              return dir / "options.ini";
                          },
                          [](const fs::path& dir) { fs::remove_all(dir / "options.ini"); },
                          [](const fs::path&) { return "файл не читается как файл настроек"; } },
        RefusedWrite { "MissingFolder",
            [](const fs::path& dir) { return dir / "gone" / "options.ini"; },
            [](const fs::path& dir) { fs::create_directories(dir / "gone"); },
            [](const fs::path& dir) { return "папки " + (dir / "gone").string() + " нет"; } },
        RefusedWrite { "ReadOnlyFile",
            [](const fs::path& dir) {
                fs::permissions(dir / "options.ini",
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
                return dir / "options.ini";
            },
            [](const fs::path& dir) {
                EXPECT_EQ(fs::status(dir / "options.ini").permissions(),
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
                fs::permissions(dir / "options.ini", fs::perms::owner_write, fs::perm_options::add);
            },
            [](const fs::path& dir) {
                return "нет прав на запись в " + (dir / "options.ini").string();
            } },
        RefusedWrite { "DiskFull",
            [](const fs::path& dir) {
                LimitFileSize(8);
                return dir / "options.ini";
            },
            [](const fs::path&) { LimitFileSize(RLIM_INFINITY); },
            [](const fs::path&) {
                return "файлу не дают вырасти: на диске нет места или предел размера";
            } }),
    [](const auto& info) { return std::string(info.param.name); });

// Holds the port's device with an exclusive lock from a child process (flock and the sleep it
// runs, in a process group of their own so that both end with the test).
class LockHolder
{
public:
    explicit LockHolder(const std::string& device)
    {
        std::string flock = "/usr/bin/flock";
        std::string exclusive = "-x";
        std::string path = device;
        std::string sleep = "sleep";
        std::string seconds = "600";
        char* argv[] = { flock.data(), exclusive.data(), path.data(), sleep.data(), seconds.data(),
            nullptr };
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attributes, 0);
        if (posix_spawn(&pid_, flock.c_str(), nullptr, &attributes, argv, environ) != 0)
            pid_ = -1;
        posix_spawnattr_destroy(&attributes);
    }
    ~LockHolder()
    {
        if (pid_ > 0) {
            kill(-pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    bool Running() const { return pid_ > 0; }

private:
    pid_t pid_ = -1;
};

bool Locked(const std::string& device)
{
    const int fd = open(device.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool taken = flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    close(fd);
    return taken;
}

TEST_F(Faults, PortTakenByAnotherProcess)
{
    FakeController line;
    LockHolder holder(line.SlavePath());
    ASSERT_TRUE(holder.Running());
    ASSERT_TRUE(WaitFor([&] { return Locked(line.SlavePath()); }, 10000));
    StoreSettings(line.SlavePath());
    StartForm(ini.string());
    EXPECT_FALSE(View().PortOpen());
    ASSERT_EQ(boxes.size(), 1u);
    // The second line names the holder as the process table shows it.
    EXPECT_EQ(
        boxes[0].rfind("Unable to open com port (Error: 16)\nПорт занят программой flock (PID ", 0),
        0u)
        << boxes[0];
    EXPECT_EQ(Label1(), "Измените порт");
    EXPECT_EQ(Pixel(5, 5), kOldMapColour) << "the rest of start-up went on";
}

TEST_F(Faults, PortTakenByAnotherPortInThisProgram)
{
    FakeController line;
    QtDispatcher dispatcher;
    TComPort other(dispatcher);
    other.SetPort(line.SlavePath());
    other.Open();
    StoreSettings(line.SlavePath());
    StartForm(ini.string());
    EXPECT_FALSE(View().PortOpen());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].rfind("Unable to open com port (Error: 16)\nПорт занят программой ", 0), 0u)
        << boxes[0];
    EXPECT_EQ(Label1(), "Измените порт");
    EndClean();
    other.Close();
}

} // namespace
