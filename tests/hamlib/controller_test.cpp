// SPDX-License-Identifier: GPL-3.0-or-later
// The Hamlib plugin on its own: its checks, and one worker driving Hamlib's dummy rotator, a
// pseudo-terminal nobody answers, and one that goes away.
#include "hamlib/loader.h"

#include "tests/support/files.h"
#include "tests/support/pty.h"
#include "tests/support/waiting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace zoravek {
namespace {

    using testing::PollFor;

    const hamlib::Plugin& Plugin()
    {
        HamlibPluginFile = ZORAVEK_HAMLIB_PLUGIN;
        return HamlibPlugin();
    }

    // Everything a controller told, collected from its thread.
    struct Told
    {
        std::mutex mutex;
        bool waited = false;
        bool opened = false;
        std::optional<hamlib::ElevationRange> elevations;
        std::optional<hamlib::Failure> failure;
        std::vector<double> positions;
        std::vector<double> elevationsRead;
        std::atomic<int> events { 0 };

        hamlib::ControllerEvents Events()
        {
            hamlib::ControllerEvents e;
            e.waiting = [this] { Note([&] { waited = true; }); };
            e.opened = [this](std::optional<hamlib::ElevationRange> range) {
                Note([&] {
                    opened = true;
                    elevations = range;
                });
            };
            e.failed = [this](const hamlib::Failure& f) { Note([&] { failure = f; }); };
            e.position = [this](double az, double el) {
                Note([&] {
                    positions.push_back(az);
                    elevationsRead.push_back(el);
                });
            };
            e.refused = [this](const std::string&) { Note([] {}); };
            return e;
        }
        template <typename F> void Note(F f)
        {
            std::lock_guard lock(mutex);
            f();
            ++events;
        }
        template <typename F> auto Read(F f)
        {
            std::lock_guard lock(mutex);
            return f();
        }
        std::optional<double> Last()
        {
            return Read(
                [&] { return positions.empty() ? std::nullopt : std::optional(positions.back()); });
        }
    };

    hamlib::OpenSettings Settings(int model, std::string port = {}, int pollMs = 20)
    {
        hamlib::OpenSettings s;
        s.model = model;
        s.port = std::move(port);
        s.pollMs = pollMs;
        return s;
    }

    TEST(HamlibPlugin, ListsModelsAndChecksAChoiceBeforeAnyDeviceIsTouched)
    {
        const auto models = Plugin().models();
        auto find = [&](int model) {
            return std::find_if(models.begin(), models.end(),
                [&](const hamlib::ModelInfo& m) { return m.model == model; });
        };
        ASSERT_NE(find(603), models.end());
        EXPECT_EQ(find(603)->name, "GS-232B");
        EXPECT_TRUE(find(603)->serial);
        EXPECT_TRUE(find(2)->network);
        const auto blind = std::find_if(models.begin(), models.end(),
            [](const hamlib::ModelInfo& m) { return !m.readsPosition; });
        ASSERT_NE(blind, models.end()) << "Hamlib has models that cannot read a position";

        hamlib::OpenSettings fast = Settings(603);
        fast.speed = 115200;
        const struct
        {
            const char* name;
            hamlib::OpenSettings settings;
            std::optional<std::string> message;
        } rows[] = {
            { "dummy", Settings(1), std::nullopt },
            { "GS-232B at its own speed", Settings(603), std::nullopt },
            { "unknown model", Settings(99999), "Модели контроллера 99999 нет в Hamlib." },
            { "speed out of the model's range", fast,
                "Скорость 115200 бит/с не подходит модели Yaesu GS-232B: от 1200 до 9600 бит/с." },
            { "no position read", Settings(blind->model),
                "Модель " + blind->maker + " " + blind->name
                    + " не сообщает положение антенны: карте нечего показать." },
        };
        for (const auto& row : rows) {
            SCOPED_TRACE(row.name);
            EXPECT_EQ(Plugin().check(row.settings), row.message);
        }
    }

    // A rotctld's address is HOST:PORT with a port Hamlib would not bend: it takes 99999 as 34463
    // and puts its default 4533 in place of -1, and looks up a name without a port as a host.
    TEST(HamlibPlugin, AnAddressForRotctldIsHostAndAPortOf1To65535)
    {
        auto refusal = [](const std::string& address) -> std::optional<std::string> {
            return "Адрес rotctld «" + address
                + "» не подходит: нужно ХОСТ:ПОРТ с портом от 1 до 65535, адрес IPv6 в скобках, "
                  "например localhost:4533 или [::1]:4533.";
        };
        for (const std::string address : { "localhost:4533", "127.0.0.1:1", "rotor.lan:65535",
                 "[::1]:4533", "[fe80::1%eth0]:4533" }) {
            SCOPED_TRACE(address);
            EXPECT_EQ(Plugin().check(Settings(2, address)), std::nullopt);
        }
        for (const std::string address : { "localhost:99999", "127.0.0.1:-1", "justahost",
                 "localhost:0", "localhost:", ":4533", "localhost:+4533", "localhost:45 33",
                 "::1:4533", "[::1]", "[]:4533", "my host:4533", "localhost:4533x" }) {
            SCOPED_TRACE(address);
            EXPECT_EQ(Plugin().check(Settings(2, address)), refusal(address));
        }
        const std::string longName = std::string(3000, 'h') + ":99999";
        EXPECT_EQ(Plugin().check(Settings(2, longName)),
            refusal(std::string(40, 'h') + "…" + std::string(33, 'h') + ":99999"));
        // The model is checked before an address is typed.
        EXPECT_EQ(Plugin().check(Settings(2)), std::nullopt);
    }

    TEST(HamlibPlugin, LineSpeedPrefersTheOperatorThen9600ThenTheModelsOwn)
    {
        EXPECT_EQ(hamlib::LineSpeed(4800, 150, 9600), 4800);
        EXPECT_EQ(hamlib::LineSpeed(0, 150, 115200), 9600);
        EXPECT_EQ(hamlib::LineSpeed(0, 19200, 460800), 460800);
    }

    // The dummy turns toward a target over time; a stop leaves it where it is.
    TEST(HamlibWorker, DummyTurnsToTheTargetAndStops)
    {
        Told told;
        auto controller = Plugin().open(Settings(1), told.Events());
        ASSERT_TRUE(PollFor([&] { return told.Read([&] { return told.opened; }); }));
        ASSERT_TRUE(PollFor([&] { return told.Last().has_value(); }));
        EXPECT_EQ(*told.Last(), 0.0);

        controller->Target(20, std::nullopt);
        ASSERT_TRUE(PollFor([&] { return told.Last() && std::abs(*told.Last() - 20) < 0.5; }));

        controller->Target(180, std::nullopt);
        ASSERT_TRUE(PollFor([&] { return told.Last() && *told.Last() > 25; }));
        controller->Stop();
        // At rest: the same position over several reads after the stop. Turning, the dummy
        // moves between any two of them.
        const auto stoppedAt = told.Read([&] { return told.positions.size(); });
        ASSERT_TRUE(PollFor([&] {
            return told.Read([&] {
                const auto& read = told.positions;
                if (read.size() < stoppedAt + 4)
                    return false;
                return std::all_of(
                    read.end() - 3, read.end(), [&](double p) { return p == read.back(); });
            });
        }));
        EXPECT_LT(*told.Last(), 170) << "stopped on the way";
    }

    // Nobody answers: the worker sits in Hamlib's timeouts, and ending it still returns at once
    // with nothing told afterwards.
    TEST(HamlibWorker, DeadLineEndsPromptlyAndTellsNothingAfterwards)
    {
        testing::FakeController line;
        Told told;
        auto controller = Plugin().open(Settings(603, line.SlavePath()), told.Events());
        ASSERT_TRUE(PollFor([&] { return told.Read([&] { return told.opened; }); }));
        ASSERT_FALSE(line.Received(1).empty()) << "the worker asks for the position";
        controller->Target(90, std::nullopt);
        const auto start = std::chrono::steady_clock::now();
        controller.reset();
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));
        const int after = told.events;
        // The worker has let go of the line: nothing can come from it any more.
        ASSERT_TRUE(PollFor([&] { return !Plugin().held(line.SlavePath()); }));
        EXPECT_EQ(told.events, after);
        EXPECT_TRUE(told.Read([&] { return told.positions.empty(); }));
    }

    // A device has one owner at a time: a controller opened while a closed one is still inside a
    // call on the same device (here reached by another path) waits for it, and says so.
    TEST(HamlibWorker, ANewControllerOnADeviceWaitsUntilTheOldOneLetsGo)
    {
        testing::FakeController line;
        const testing::TempFolder folder("hamlib-owner");
        const std::string link = (folder.Path() / "link").string();
        std::filesystem::create_symlink(line.SlavePath(), link);
        Told first;
        auto old = Plugin().open(Settings(603, line.SlavePath()), first.Events());
        ASSERT_TRUE(PollFor([&] { return first.Read([&] { return first.opened; }); }));
        ASSERT_EQ(line.ReadUntil('\r'), "C2\r") << "the worker waits out a position read";
        old.reset();
        EXPECT_TRUE(Plugin().held(line.SlavePath()));

        Told second;
        auto next = Plugin().open(Settings(603, link), second.Events());
        ASSERT_TRUE(PollFor([&] { return second.Read([&] { return second.opened; }); }));
        EXPECT_TRUE(second.Read([&] { return second.waited; }));
        EXPECT_FALSE(first.Read([&] { return first.waited; }));
        next.reset();
        EXPECT_TRUE(PollFor([&] { return !Plugin().held(link); })) << "a worker never ends";
        std::filesystem::remove(link);
    }

    // A GS-232B answers no command: the backend's pause after writing one (50 ms) stays, so the
    // controller has its time before the next; only position reads, which wait for the answer,
    // go without it.
    TEST(HamlibWorker, CommandKeepsTheBackendsPauseBeforeTheNextWrite)
    {
        using Clock = std::chrono::steady_clock;
        testing::FakeController line;
        Told told;
        auto controller = Plugin().open(Settings(603, line.SlavePath()), told.Events());
        struct Heard
        {
            Clock::time_point at;
            std::string text;
        };
        std::vector<Heard> heard;
        int reads = 0;
        std::size_t command = 0;
        while (heard.size() < 60 && (command == 0 || heard.size() < command + 2)) {
            std::string text = line.ReadUntil('\r');
            ASSERT_FALSE(text.empty()) << "the worker went quiet";
            heard.push_back({ Clock::now(), text });
            if (text == "C2\r") {
                line.Send("AZ=180  EL=000\r\n");
                if (++reads == 3)
                    controller->Target(90, std::nullopt);
            }
            if (text == "W090 000\r")
                command = heard.size() - 1;
        }
        ASSERT_NE(command, 0u) << "no command on the line";
        // Heard here, not where the bytes were written: a loaded machine hears the command a few
        // milliseconds late. Without the pause the next write follows within a millisecond or two.
        EXPECT_GE(heard[command + 1].at - heard[command].at, std::chrono::milliseconds(35))
            << "next write \"" << heard[command + 1].text << "\" came too soon";
        EXPECT_EQ(told.Last(), 180.0);
    }

    // The dummy moves in elevation too: a target's elevation reaches it, and one without keeps
    // the elevation it has.
    TEST(HamlibWorker, DummyTakesTheElevationOfATarget)
    {
        Told told;
        auto controller = Plugin().open(Settings(1), told.Events());
        ASSERT_TRUE(PollFor([&] { return told.Read([&] { return told.opened; }); }));
        const auto range = told.Read([&] { return told.elevations; });
        ASSERT_TRUE(range.has_value());
        EXPECT_EQ(range->min, 0.0);
        EXPECT_EQ(range->max, 90.0);
        auto elevation = [&] {
            return told.Read(
                [&] { return told.elevationsRead.empty() ? -1.0 : told.elevationsRead.back(); });
        };
        controller->Target(10, 10.0);
        ASSERT_TRUE(PollFor([&] { return std::abs(elevation() - 10) < 0.5; })) << elevation();
        controller->Target(30, std::nullopt);
        ASSERT_TRUE(PollFor([&] { return told.Last() && std::abs(*told.Last() - 30) < 0.5; }));
        EXPECT_NEAR(elevation(), 10, 0.5);
    }

    // An azimuth-only model opens without elevations; the elevation it is sent stays its own.
    TEST(HamlibWorker, AzimuthOnlyModelHasNoElevations)
    {
        testing::FakeController line;
        Told told;
        auto controller = Plugin().open(Settings(609, line.SlavePath()), told.Events());
        ASSERT_TRUE(PollFor([&] { return told.Read([&] { return told.opened; }); }));
        EXPECT_FALSE(told.Read([&] { return told.elevations; }).has_value());
    }

    // The first target goes although the controller never answered the read that was to give
    // its elevation: with 0, the only elevation known.
    TEST(HamlibWorker, TargetGoesWhenTheElevationReadTimesOut)
    {
        testing::FakeController line;
        Told told;
        auto controller = Plugin().open(Settings(603, line.SlavePath(), 5000), told.Events());
        ASSERT_TRUE(PollFor([&] { return told.Read([&] { return told.opened; }); }));
        EXPECT_EQ(line.ReadUntil('\r'), "C2\r") << "the first poll";
        controller->Target(90, std::nullopt);
        std::string heard;
        for (int i = 0; i < 5 && heard != "W090 000\r"; ++i)
            heard = line.ReadUntil('\r');
        EXPECT_EQ(heard, "W090 000\r");
    }

    // A controller that reads an elevation that is not a number: a command never carries one;
    // the last finite elevation read goes instead, or 0 before any.
    TEST(HamlibWorker, ElevationThatIsNotANumberIsNeverSentBack)
    {
        const struct
        {
            const char* name;
            std::vector<std::string> answers; // to the position reads before the target
            std::string command;
        } rows[] = {
            { "none finite yet", { "AZ90.0 ELnan" }, "AZ45.0 EL0.0" },
            { "the last finite one", { "AZ90.0 EL30.0", "AZ90.0 ELnan" }, "AZ45.0 EL30.0" },
            { "infinite", { "AZ90.0 EL12.0", "AZ90.0 ELinf" }, "AZ45.0 EL12.0" },
        };
        for (const auto& row : rows) {
            SCOPED_TRACE(row.name);
            testing::FakeController line;
            Told told;
            auto controller = Plugin().open(Settings(202, line.SlavePath()), told.Events());
            ASSERT_TRUE(PollFor([&] { return told.Read([&] { return told.opened; }); }));
            for (const std::string& answer : row.answers) {
                ASSERT_EQ(line.ReadUntil('\n'), "AZ EL \n");
                line.Send(answer + "\n");
                const auto count = static_cast<std::size_t>(&answer - row.answers.data() + 1);
                ASSERT_TRUE(PollFor(
                    [&] { return told.Read([&] { return told.positions.size(); }) >= count; }));
            }
            controller->Target(45, std::nullopt);
            std::string heard;
            for (int i = 0; i < 10 && heard.rfind("AZ45", 0) != 0; ++i)
                heard = line.ReadUntil('\n');
            EXPECT_EQ(heard.substr(0, heard.find_first_of(" \n", heard.find("EL"))), row.command)
                << heard;
        }
    }

    TEST(HamlibWorker, OpenFailuresAndALostLineAreTold)
    {
        {
            Told told;
            auto controller = Plugin().open(Settings(603, "/nonexistent/ttyUSB9"), told.Events());
            ASSERT_TRUE(PollFor([&] { return told.Read([&] { return told.failure; }); }));
            const hamlib::Failure f = *told.Read([&] { return told.failure; });
            EXPECT_FALSE(f.lost);
            EXPECT_EQ(f.osError, ENOENT);
            EXPECT_FALSE(f.text.empty());
        }
        {
            testing::FakeController line;
            Told told;
            auto controller = Plugin().open(Settings(603, line.SlavePath()), told.Events());
            ASSERT_TRUE(PollFor([&] { return told.Read([&] { return told.opened; }); }));
            line.HangUp();
            ASSERT_TRUE(PollFor([&] { return told.Read([&] { return told.failure; }); }));
            EXPECT_TRUE(told.Read([&] { return told.failure->lost; }));
        }
    }

} // namespace
} // namespace zoravek
