// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/protocol.h"
#include "port/comport.h"
#include "port/open_trouble.h"
#include "tests/port/error_of.h"
#include "tests/support/files.h"
#include "tests/support/loop_dispatcher.h"
#include "tests/support/port_probe.h"
#include "tests/support/pty.h"
#include "tests/support/waiting.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace zoravek {
namespace {

    using testing::ErrorOf;
    using testing::FakeController;
    using testing::kPatience;
    using testing::PollFor;
    using namespace std::chrono_literals;

    class PortTest : public ::testing::Test
    {
    protected:
        PortTest() { port.SetPort(peer.SlavePath()); }

        bool RunUntil(const std::function<bool()>& done) { return loop.RunUntil(done, kPatience); }

        FakeController peer; // a fresh pseudo-terminal per test: a reused one keeps old settings
        LoopDispatcher loop;
        TComPort port { loop };
    };

    TEST_F(PortTest, FramesReachTheFarEndByteForByte)
    {
        port.Open();
        std::string expected;
        for (int azimuth : { 0, 7, 45, 90, 270, 359 }) {
            SendCommandFrame(port, BuildCommandFrame(azimuth));
            expected += std::string(BuildCommandFrame(azimuth).data(), 4);
        }
        SendStopFrame(port);
        expected += '\r';
        // A marker after the frames shows that nothing else was put on the line between them.
        port.TransmitChar('#');
        expected += '#';
        EXPECT_EQ(peer.ReadUntil('#'), expected);
        EXPECT_EQ(expected, "000\r007\r045\r090\r270\r359\r\r#");
    }

    TEST_F(PortTest, OpenAppliesTheLineSettings)
    {
        port.Open();
        // Opened separately, as root may; otherwise the master shows its slave's settings.
        int fd = ::open(peer.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        termios tio {};
        ASSERT_EQ(::tcgetattr(fd >= 0 ? fd : peer.Master(), &tio), 0);
        if (fd >= 0)
            ::close(fd);

        EXPECT_EQ(::cfgetispeed(&tio), static_cast<speed_t>(B9600));
        EXPECT_EQ(::cfgetospeed(&tio), static_cast<speed_t>(B9600));
        EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
        EXPECT_EQ(tio.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
        EXPECT_EQ(tio.c_cflag & (CLOCAL | CREAD), static_cast<tcflag_t>(CLOCAL | CREAD));
        EXPECT_EQ(tio.c_iflag & (IXON | IXOFF | IXANY | ICRNL | INLCR | IGNCR | ISTRIP), 0u);
        EXPECT_EQ(tio.c_oflag & OPOST, 0u);
        EXPECT_EQ(tio.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
        EXPECT_EQ(tio.c_cc[VMIN], 0);
        EXPECT_EQ(tio.c_cc[VTIME], 0);
    }

    TEST_F(PortTest, ReadEndsWhenTheCountIsReached)
    {
        port.Open();
        peer.Send("123456");
        ASSERT_TRUE(PollFor([&] { return PortProbe::InputCount(port) == 6; }));
        std::string text;
        EXPECT_EQ(port.ReadStr(text, 4), 4);
        EXPECT_EQ(text, "1234");
        EXPECT_EQ(port.ReadStr(text, 2), 2);
        EXPECT_EQ(text, "56");
    }

    TEST_F(PortTest, ReadEndsAfterAGapBetweenBytes)
    {
        port.Open();
        peer.Send("12");
        ASSERT_TRUE(PollFor([&] { return PortProbe::InputCount(port) == 2; }));
        std::string text;
        const auto started = std::chrono::steady_clock::now();
        // 100 bytes would allow 10 s in all; the gap after the last byte ends it long before.
        EXPECT_EQ(port.ReadStr(text, 100), 2);
        EXPECT_EQ(text, "12");
        EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
    }

    // The thread sits in a poll, as the kernel tells.
    bool WaitsInPoll(pid_t thread)
    {
        std::ifstream call("/proc/self/task/" + std::to_string(thread) + "/syscall");
        long number = -1;
        call >> number;
        return number == SYS_poll || number == SYS_ppoll;
    }

    TEST_F(PortTest, ReadTakesBytesThatArriveWhileItWaits)
    {
        port.Open();
        const pid_t reader = ::gettid();
        std::thread writer([&] {
            // The bytes come once the read is waiting for them.
            PollFor([&] { return WaitsInPoll(reader); });
            peer.Send("1234567890");
        });
        std::string text;
        const int read = port.ReadStr(text, 40); // up to 4.07 s for the bytes to come
        writer.join();
        EXPECT_EQ(read, 10);
        EXPECT_EQ(text, "1234567890");
    }

    TEST_F(PortTest, ReadOfAQuietLineEndsWithNothing)
    {
        port.Open();
        std::string text = "stale";
        EXPECT_EQ(port.ReadStr(text, 4), 0);
        EXPECT_EQ(text, "");
    }

    TEST_F(PortTest, ReadOfNoBytesReturnsAtOnceEvenWhenClosed)
    {
        std::string text = "stale";
        EXPECT_EQ(port.ReadStr(text, 0), 0);
        EXPECT_EQ(text, "");
        EXPECT_EQ(port.ReadStr(text, -3), 0);
    }

    TEST_F(PortTest, InputPurgeDiscardsBufferedAndWaitingBytes)
    {
        port.Open();
        peer.Send("abc");
        ASSERT_TRUE(PollFor([&] { return PortProbe::InputCount(port) == 3; }));
        port.ClearBuffer(true, false);
        EXPECT_EQ(PortProbe::InputCount(port), 0);
        port.ClearBuffer(false, true);
        port.ClearBuffer(true, true);

        // The line still works after the purges.
        peer.Send("xy");
        std::string text;
        ASSERT_TRUE(PollFor([&] { return PortProbe::InputCount(port) == 2; }));
        EXPECT_EQ(port.ReadStr(text, 2), 2);
        EXPECT_EQ(text, "xy");
    }

    TEST_F(PortTest, InputBufferKeepsTheFirstKilobyteAndDropsTheRest)
    {
        std::string flood;
        for (int i = 0; i < 3000; ++i)
            flood += static_cast<char>('a' + i % 26);
        // The flood comes while the event thread waits on a hand-over, so it lies whole in the
        // device when the thread next takes bytes off it, all in one go.
        bool flooded = false;
        port.OnRxFlag = [&](TComPort& sender) {
            peer.Send(flood);
            flooded = PollFor([&] { return PortProbe::InputCount(sender) == 1 + 3000; });
        };
        port.Open();
        peer.Send("\r");
        ASSERT_TRUE(RunUntil([&] { return flooded; }));
        ASSERT_TRUE(PollFor([&] { return PortProbe::InputCount(port) == line::kInputBufferSize; }));

        std::string text;
        EXPECT_EQ(port.ReadStr(text, 4000), line::kInputBufferSize);
        EXPECT_EQ(text, "\r" + flood.substr(0, line::kInputBufferSize - 1));
    }

    TEST_F(PortTest, ClosedPortOperationsFailWithTheirTexts)
    {
        std::string text;
        EXPECT_EQ(ErrorOf([&] { port.TransmitChar('\r'); }),
            "TransmitCommChar function failed (Error: 9)");
        EXPECT_EQ(ErrorOf([&] { port.ClearBuffer(true, false); }),
            "PurgeComm function failed (Error: 9)");
        EXPECT_EQ(ErrorOf([&] { port.ReadStr(text, 4); }), "Port Not Open");
        // The frame's purge of leftovers finds none, and the first byte is refused.
        EXPECT_EQ(ErrorOf([&] { SendCommandFrame(port, BuildCommandFrame(45)); }),
            "TransmitCommChar function failed (Error: 9)");

        port.Open();
        port.Close();
        EXPECT_EQ(ErrorOf([&] { port.TransmitChar('1'); }),
            "TransmitCommChar function failed (Error: 9)");
    }

    TEST_F(PortTest, OpenFailuresLeaveThePortClosed)
    {
        const std::string longName
            = "/nonexistent/" + std::string(200, 'a') + "/" + std::string(200, 'b') + "/tty";
        struct Row
        {
            const char* name;
            std::string path;
            std::string message;
        };
        const std::vector<Row> rows = {
            { "missing device", "/nonexistent/ttyUSB9",
                "Unable to open com port (Error: 2)\nПорт /nonexistent/ttyUSB9 не найден: "
                "проверьте, что адаптер подключён." },
            { "not a terminal", "/dev/null",
                "Unable to open com port (Error: 25)\n/dev/null — не последовательный порт: это "
                "не терминальное устройство." },
            { "a folder", "/", "Unable to open com port (Error: 21)" },
            { "the master side of a pseudo-terminal", "/dev/ptmx",
                "Unable to open com port (Error: 25)\n/dev/ptmx — ведущая сторона псевдотерминала, "
                "а не порт: укажите его ведомую сторону, /dev/pts/N." },
            { "a name too long for one line", longName,
                "Unable to open com port (Error: 2)\nПорт /nonexistent/" + std::string(27, 'a')
                    + "…" + std::string(35, 'b')
                    + "/tty не найден: проверьте, что адаптер "
                      "подключён." },
        };
        for (const auto& row : rows) {
            SCOPED_TRACE(row.name);
            LoopDispatcher otherLoop;
            TComPort other(otherLoop);
            other.SetPort(row.path);
            EXPECT_EQ(ErrorOf([&] { other.Open(); }), row.message);
            EXPECT_FALSE(other.Connected());
        }
    }

    // The program's own terminal is never taken for the controller's: it would be set raw and
    // sent frames. Here the far end of the test's pseudo-terminal stands in as standard input.
    TEST_F(PortTest, TheProgramsOwnTerminalIsRefusedAndTheFarEndOfAnotherOpens)
    {
        const std::string link = ::testing::TempDir() + "/zoravek-own-terminal-link";
        std::filesystem::remove(link);
        std::filesystem::create_symlink(peer.SlavePath(), link);
        const std::string refused = "Unable to open com port (Error: 25)\n";
        {
            const int input = ::dup(STDIN_FILENO);
            const int slave = ::open(peer.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
            ASSERT_GE(input, 0);
            ASSERT_GE(slave, 0);
            ASSERT_EQ(::dup2(slave, STDIN_FILENO), STDIN_FILENO);
            ::close(slave);
            for (const std::string& path :
                { std::string("/proc/self/fd/0"), peer.SlavePath(), link }) {
                SCOPED_TRACE(path);
                port.SetPort(path);
                EXPECT_EQ(ErrorOf([&] { port.Open(); }),
                    refused + path + " — терминал самой программы, а не порт контроллера.");
                EXPECT_FALSE(port.Connected());
            }
            ASSERT_EQ(::dup2(input, STDIN_FILENO), STDIN_FILENO);
            ::close(input);
        }
        // The pseudo-terminal is not this program's any more: it opens, by its link too, as the
        // simulator's link does.
        port.SetPort(link);
        port.Open();
        port.TransmitChar('!');
        EXPECT_EQ(peer.ReadUntil('!'), "!");
        std::filesystem::remove(link);
    }

    // The controlling terminal, as the process table tells it, is refused as well.
    TEST(NotALine, TheControllingTerminalIsTheProgramsOwn)
    {
        FakeController line;
        const int fd = ::open(line.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        struct stat st
        {
        };
        ASSERT_EQ(::fstat(fd, &st), 0);
        testing::TempFolder proc("proc");
        std::filesystem::create_directory(proc.Path() / "self");
        auto controlledBy = [&](unsigned long terminal) {
            // A command name may hold spaces and parentheses of its own.
            std::ofstream(proc.Path() / "self/stat")
                << "4242 (a (b) c) S 1 4242 4242 " << terminal << " 4242 4194304 83 0\n";
            return NotALine(fd, line.SlavePath(), proc.Path().string());
        };
        EXPECT_EQ(controlledBy(static_cast<unsigned long>(st.st_rdev)),
            line.SlavePath() + " — терминал самой программы, а не порт контроллера.");
        EXPECT_EQ(controlledBy(0), std::nullopt) << "no controlling terminal";
        EXPECT_EQ(controlledBy(static_cast<unsigned long>(st.st_rdev) + 1), std::nullopt);
        ::close(fd);
    }

    TEST_F(PortTest, SecondOpenerOfABusyPortFailsEvenAsRoot)
    {
        port.Open();
        LoopDispatcher otherLoop;
        TComPort other(otherLoop);
        other.SetPort(peer.SlavePath());
        // The second line names the holder: this very process.
        EXPECT_EQ(
            ErrorOf([&] { other.Open(); }).rfind("Unable to open com port (Error: 16)\n", 0), 0u);
        EXPECT_FALSE(other.Connected());

        // The holder is untouched, and the port is free again once it lets go.
        port.TransmitChar('!');
        EXPECT_EQ(peer.ReadUntil('!'), "!");
        port.Close();
        other.Open();
        EXPECT_TRUE(other.Connected());
    }

    TEST_F(PortTest, ErrorCodeZeroLeavesTheSuffixOut)
    {
        EXPECT_STREQ(EComPort("ReadFile function failed", 0).what(), "ReadFile function failed");
        EXPECT_STREQ(
            EComPort("ReadFile function failed", 5).what(), "ReadFile function failed (Error: 5)");
        EXPECT_EQ(EComPort("x", 5).Code(), 5);
    }

    TEST_F(PortTest, PortNamesAndRenaming)
    {
        LoopDispatcher otherLoop;
        TComPort fresh(otherLoop);
        EXPECT_EQ(fresh.Port(), "ttyS0");
        EXPECT_EQ(fresh.DevicePath(), "/dev/ttyS0");
        fresh.SetPort("ttyUSB0");
        EXPECT_EQ(fresh.DevicePath(), "/dev/ttyUSB0");
        fresh.SetPort("/dev/serial/by-id/usb-x");
        EXPECT_EQ(fresh.DevicePath(), "/dev/serial/by-id/usb-x");
        EXPECT_FALSE(fresh.Connected());

        // Renaming an open port reopens it on the new name.
        port.Open();
        port.SetPort(peer.SlavePath());
        EXPECT_TRUE(port.Connected());
        FakeController second;
        port.SetPort(second.SlavePath());
        EXPECT_TRUE(port.Connected());
        port.TransmitChar('2');
        EXPECT_EQ(second.ReadUntil('2'), "2");

        // A name that cannot be opened is kept, and the port is closed.
        EXPECT_EQ(ErrorOf([&] { port.SetPort("/nonexistent/tty"); }),
            "Unable to open com port (Error: 2)\nПорт /nonexistent/tty не найден: проверьте, что "
            "адаптер подключён.");
        EXPECT_EQ(port.Port(), "/nonexistent/tty");
        EXPECT_FALSE(port.Connected());
    }

    TEST_F(PortTest, EachReportIsHandedOverAndReadOnTheWindowThread)
    {
        std::vector<std::string> reports;
        int lost = 0;
        const auto windowThread = std::this_thread::get_id();
        port.OnRxFlag = [&](TComPort& sender) {
            EXPECT_EQ(std::this_thread::get_id(), windowThread);
            std::string text;
            sender.ReadStr(text, line::kReportReadCount);
            reports.push_back(text);
            sender.ClearBuffer(true, false);
        };
        port.OnLineLost = [&](TComPort&, const EComPort&) { ++lost; };
        port.Open();
        for (const char* report : { "123\r", "360\r", "045\r" }) {
            peer.Send(report);
            const auto before = reports.size();
            ASSERT_TRUE(RunUntil([&] { return reports.size() > before; }));
        }
        EXPECT_EQ(reports, (std::vector<std::string> { "123\r", "360\r", "045\r" }));
        EXPECT_EQ(lost, 0);
    }

    TEST_F(PortTest, HandlerErrorGoesToTheDispatcherAndReportsGoOn)
    {
        int calls = 0;
        port.OnRxFlag = [&](TComPort& sender) {
            std::string text;
            sender.ReadStr(text, 4);
            sender.ClearBuffer(true, false);
            if (++calls == 1)
                throw Exception("no map file");
        };
        port.Open();
        peer.Send("100\r");
        ASSERT_TRUE(RunUntil([&] { return calls == 1; }));
        peer.Send("101\r");
        ASSERT_TRUE(RunUntil([&] { return calls == 2; }));
        EXPECT_EQ(loop.HandlerErrors(), std::vector<std::string> { "no map file" });
    }

    TEST_F(PortTest, ClosingRunsAHandOverAlreadyQueued)
    {
        for (const bool destroy : { false, true }) {
            SCOPED_TRACE(destroy ? "destroying the component" : "Close()");
            FakeController line;
            LoopDispatcher window;
            auto component = std::make_unique<TComPort>(window);
            component->SetPort(line.SlavePath());
            std::string read;
            bool wasOpen = false;
            int calls = 0;
            component->OnRxFlag = [&](TComPort& sender) {
                ++calls;
                wasOpen = sender.Connected();
                sender.ReadStr(read, 4);
            };
            component->Open();
            line.Send("270\r");
            ASSERT_TRUE(PollFor([&] { return window.Queued() == 1; }));

            if (destroy)
                component.reset();
            else
                component->Close();
            EXPECT_EQ(calls, 1);
            EXPECT_TRUE(wasOpen);
            EXPECT_EQ(read, "270\r");
            // The call posted for it finds nothing left to do, even with the component gone.
            window.RunPending();
            EXPECT_EQ(calls, 1);
        }
    }

    TEST_F(PortTest, HangUpIsReportedOnceWithoutSpinning)
    {
        std::vector<std::string> lost;
        port.OnLineLost = [&](TComPort&, const EComPort& error) { lost.push_back(error.what()); };
        port.Open();
        peer.HangUp();
        ASSERT_TRUE(RunUntil([&] { return !lost.empty(); }));

        // A thread spinning on the dead device would burn a second of CPU here.
        const double cpuBefore = testing::ProcessCpuSeconds();
        loop.RunUntil([] { return false; }, 1s);
        const double cpuUsed = testing::ProcessCpuSeconds() - cpuBefore;
        EXPECT_LT(cpuUsed, 0.3);
        EXPECT_EQ(lost, std::vector<std::string> { "ReadFile function failed (Error: 5)" });

        std::string text;
        EXPECT_EQ(ErrorOf([&] { port.ReadStr(text, 4); }), "ReadFile function failed (Error: 5)");
        port.Close();
        EXPECT_FALSE(port.Connected());
    }

    TEST_F(PortTest, LineLostHandlerMayCloseThePort)
    {
        int lost = 0;
        port.OnLineLost = [&](TComPort& sender, const EComPort&) {
            ++lost;
            sender.Close();
        };
        port.Open();
        peer.HangUp();
        ASSERT_TRUE(RunUntil([&] { return lost == 1; }));
        EXPECT_FALSE(port.Connected());
        loop.RunUntil([] { return false; }, 100ms);
        EXPECT_EQ(lost, 1);
    }

    TEST_F(PortTest, ReportsArriveAfterAReadOutsideAHandOver)
    {
        // A read made while the event thread waits on the line, not from a handler.
        std::vector<std::string> reports;
        port.OnRxFlag = [&](TComPort& sender) {
            std::string text;
            sender.ReadStr(text, 4);
            reports.push_back(text);
            sender.ClearBuffer(true, false);
        };
        port.Open();
        std::string text;
        EXPECT_EQ(port.ReadStr(text, 4), 0);
        peer.Send("077\r");
        ASSERT_TRUE(RunUntil([&] { return reports.size() == 1; }));
        EXPECT_EQ(reports[0], "077\r");
    }

} // namespace
} // namespace zoravek
