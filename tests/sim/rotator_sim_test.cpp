// SPDX-License-Identifier: GPL-3.0-or-later
// The simulated controller in the protocols of the controllers operators own: Hamlib's own rotctl
// drives each one over the pseudo-terminal, and the forms Hamlib does not send are spoken by hand.

#include "tests/support/simulator.h"
#include "tests/support/waiting.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <optional>
#include <cstdlib>
#include <utility>
#include <string>
#include <thread>
#include <vector>

// Checks the rotator simulator from outside, over its line. Tests that use the line start a
// Simulator, wait for Ready and reach it through Link in one of two ways: Rotctl and Read run
// Hamlib's rotctl by way of Capture, while Client exchanges raw bytes, mostly from tables of
// conversations. Position and movement live in the simulator, so one rotctl run sees the effect of
// the run before it. The help test starts the program directly through Capture. environ is handed
// to those children, which is how the variables set by DesktopLanguageForChildren reach them.
extern char** environ;

namespace zoravek {
namespace {

    using testing::PollFor;
    using testing::Simulator;
    using namespace std::chrono_literals;

    // One row serves two suites: HamlibTest uses model and elevation, LineTest uses query. The
    // name becomes part of the test's name, so it has to be unique and made of letters, digits or
    // underscores.
    struct Mode
    {
        const char* name;
        const char* protocol;
        int model; // Hamlib's rotator model
        bool elevation; // whether the model turns the elevation too
        std::string query; // what asks this controller where it points
    };

    // A SPID frame from byte values.
    std::string Spid(std::initializer_list<int> bytes)
    {
        // Appended byte by byte because frames contain zeros, at which a string made from a plain
        // literal would end.
        std::string frame;
        for (const int b : bytes)
            frame += static_cast<char>(b);
        return frame;
    }

    // Thirteen bytes, the command being the one before the closing space. It has to stay above
    // kModes, which copies it during initialisation from top to bottom.
    const std::string kSpidRead = Spid({ 'W', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x1F, ' ' });
    // Azimuth 180.0 and elevation 10.0, in tenths, with ten pulses per degree.
    void PrintTo(const Mode& mode, std::ostream* out)
    {
        *out << mode.name;
    }

    const Mode kModes[] = {
        { "Gs232b", "gs232b", 603, true, "C2\r" },
        { "Gs232bAzimuth", "gs232b", 611, false, "C2\r" },
        { "Rot2Prog", "rot2prog", 901, true, kSpidRead },
        { "Md01", "md01", 903, true, kSpidRead },
        { "Easycomm2", "easycomm", 202, true, "AZ EL\n" },
    };

    // A status of -1 means that the program did not start or did not exit by itself, for instance
    // because Capture killed it. Exit codes are 0 to 255, so the two cannot be confused.
    struct Outcome
    {
        int status = -1;
        std::string output;
    };

    // Runs a program found on the path, or named by its path, and takes what it prints.
    Outcome Capture(std::vector<std::string> args)
    {
        // The pointers lead into args, which is taken by value and so stays alive and modifiable
        // until the program is started.
        std::vector<char*> argv;
        for (auto& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);

        Outcome run;
        int out[2];
        // Both ends close by themselves in the child when it starts its program. The copy that
        // dup2 makes on standard output does not inherit the flag and stays open.
        if (::pipe2(out, O_CLOEXEC) != 0)
            return run;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        pid_t pid = -1;
        // Returns an error number instead of setting errno, so 0 is the sign of success. A name
        // without a slash is looked up on the PATH.
        const int spawned = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        // The parent's own write end has been closed by now. Were it still open, read would not
        // report the end of the output after the child exits, and each run would last until the
        // deadline.
        if (spawned == 0) {
            // Hamlib's SPID backend spins for ever on a line that hung up mid-read.
            const auto deadline = std::chrono::steady_clock::now() + 20s;
            for (;;) {
                // Worked out afresh on each pass, so the 20 seconds cover the whole run and a
                // program that keeps printing cannot extend them.
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now());
                pollfd in { out[0], POLLIN, 0 };
                // The time left is tested first because poll takes a negative timeout as a wait
                // without end. After the kill the loop ends and waitpid below still collects the
                // child; its status becomes -1, while the output so far is kept.
                if (left.count() <= 0 || ::poll(&in, 1, static_cast<int>(left.count())) == 0) {
                    ::kill(pid, SIGKILL);
                    break;
                }
                char chunk[256];
                const ssize_t n = ::read(out[0], chunk, sizeof chunk);
                if (n <= 0)
                    break;
                run.output.append(chunk, static_cast<std::size_t>(n));
            }
            int status = 0;
            ::waitpid(pid, &status, 0);
            run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        ::close(out[0]);
        return run;
    }

    // Runs rotctl for the mode's model on `link` with `commands`, as an operator would at a shell.
    Outcome Rotctl(const Mode& mode, const std::string& link, std::vector<std::string> commands)
    {
        // Options first, then the commands as separate words, for example: rotctl -m 603 -r LINK
        // -s 9600 P 300 30.
        std::vector<std::string> args { "rotctl", "-m", std::to_string(mode.model), "-r", link,
            "-s", "9600" };
        args.insert(args.end(), commands.begin(), commands.end());
        return Capture(args);
    }

    // -1 lies outside the 0 to 360 degrees of an azimuth, so a failed read cannot satisfy a test
    // such as azimuth > 190 or azimuth == 250.
    struct Position
    {
        double azimuth = -1;
        double elevation = -1;
    };

    // The position as rotctl's `p` prints it; azimuth -1 when it could not read one.
    Position Read(const Mode& mode, const std::string& link)
    {
        const Outcome run = Rotctl(mode, link, { "p" });
        Position p;
        std::istringstream lines(run.output);
        // Returns a fresh Position rather than p, whose azimuth may already be filled in when the
        // elevation is what could not be read.
        if (run.status != 0 || !(lines >> p.azimuth >> p.elevation))
            return {};
        return p;
    }

    bool HaveRotctl()
    {
        return std::system("command -v rotctl >/dev/null 2>&1") == 0;
    }

    class HamlibTest : public ::testing::TestWithParam<Mode>
    {
    protected:
        // Skipping in SetUp keeps the test body from running, so the tests below can take rotctl
        // for granted.
        void SetUp() override
        {
            if (!HaveRotctl()) {
                GTEST_SKIP() << "Hamlib's rotctl is not installed (libhamlib-utils)";
            }
        }
    };

    TEST_P(HamlibTest, TurnsTowardTheTargetReadsBackAsItTurnsAndStopsWhereItIs)
    {
        const Mode& mode = GetParam();
        Simulator sim({ "--protocol", mode.protocol, "--start", "180", "--elevation", "10",
            "--speed", "20" });
        ASSERT_TRUE(sim.Ready());

        // An azimuth-only model refuses any elevation but 0.
        const auto elevation = [&](const char* degrees) { return mode.elevation ? degrees : "0"; };
        ASSERT_EQ(Rotctl(mode, sim.Link(), { "P", "300", elevation("30") }).status, 0);
        Position turning;
        // A failed read gives -1 and is simply tried again. turning keeps the last position read,
        // which the check below then uses.
        ASSERT_TRUE(PollFor([&] {
            turning = Read(mode, sim.Link());
            return turning.azimuth > 190;
        }));
        EXPECT_LT(turning.azimuth, 300) << "read back on its way, not only at the end";

        ASSERT_EQ(Rotctl(mode, sim.Link(), { "S" }).status, 0);
        // Two reads half a second apart have to agree exactly. If the stop had been accepted but
        // not carried out, the azimuth would have moved on towards 300 in between.
        const Position stopped = Read(mode, sim.Link());
        // The span is what is tested: turning at 20°/s the rotator would move 10° in it, and a
        // busy machine only lengthens it.
        std::this_thread::sleep_for(500ms);
        const Position later = Read(mode, sim.Link());
        EXPECT_GT(stopped.azimuth, 190);
        EXPECT_LT(stopped.azimuth, 300);
        EXPECT_EQ(later.azimuth, stopped.azimuth) << "a stop stops it where it is";
        if (mode.elevation) {
            EXPECT_EQ(later.elevation, stopped.elevation);
        }

        ASSERT_EQ(Rotctl(mode, sim.Link(), { "P", "250", elevation("5") }).status, 0);
        Position arrived;
        EXPECT_TRUE(PollFor([&] {
            arrived = Read(mode, sim.Link());
            // Comparing doubles with == is sound here, since whole numbers such as 250 and 5 are
            // represented exactly. For a model without elevation the second number is left out of
            // account.
            return arrived.azimuth == 250 && (!mode.elevation || arrived.elevation == 5);
        })) << "last read "
            << arrived.azimuth << " " << arrived.elevation;
    }

    // The fault options reach a client that asks, as they reach the window that listens.
    TEST_P(HamlibTest, FaultOptionsSpoilTheRead)
    {
        const Mode& mode = GetParam();
        const std::vector<std::vector<std::string>> faults {
            { "--silent" },
            { "--malformed", "1" },
            { "--short", "1" },
        };
        // A new Simulator for each fault, gone at the end of the pass, so that no fault carries
        // over to the next.
        for (const auto& fault : faults) {
            SCOPED_TRACE(fault.front());
            std::vector<std::string> options { "--protocol", mode.protocol };
            options.insert(options.end(), fault.begin(), fault.end());
            Simulator sim(options);
            ASSERT_TRUE(sim.Ready());
            // Hamlib 4.5.4 takes any 12 bytes for a SPID position: a garbled one reads as
            // nonsense rather than failing.
            const Position p = Read(mode, sim.Link());
            // Written as a negated range to accept both ways of failing: the -1 of a read that
            // rotctl gave up on and a nonsense number beyond 360. A believable azimuth is what
            // fails the test.
            EXPECT_FALSE(p.azimuth >= 0 && p.azimuth <= 360) << p.azimuth;
        }
    }

    INSTANTIATE_TEST_SUITE_P(Modes, HamlibTest, ::testing::ValuesIn(kModes),
        [](const auto& info) { return std::string(info.param.name); });

    // A client's end of the simulator's line, speaking raw bytes.
    class Client
    {
    public:
        // O_NOCTTY keeps the pseudo-terminal from becoming the controlling terminal of the test
        // process. A failed open leaves fd_ at -1, so tests check Open() before they call Ask.
        explicit Client(const std::string& link)
            : fd_(::open(link.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC))
        {
            // Raw mode, because a terminal's usual settings would echo bytes back, turn a carriage
            // return into a newline and hold input until a line ends. A SPID answer ends in a
            // space and so would not be delivered.
            termios tio {};
            if (fd_ >= 0 && ::tcgetattr(fd_, &tio) == 0) {
                ::cfmakeraw(&tio);
                ::tcsetattr(fd_, TCSANOW, &tio);
            }
        }
        ~Client()
        {
            if (fd_ >= 0)
                ::close(fd_);
        }
        // A copy would close the same descriptor a second time.
        Client(const Client&) = delete;
        Client& operator=(const Client&) = delete;

        bool Open() const { return fd_ >= 0; }

        // Sends `bytes` and returns the next `count` bytes answered, or fewer after a second.
        std::string Ask(const std::string& bytes, std::size_t count)
        {
            // The text returned on failure matches no expected answer, so it shows up in the
            // report of the comparison.
            if (::write(fd_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
                return "(write failed)";
            std::string answer;
            const auto deadline = std::chrono::steady_clock::now() + 1s;
            // With a count of 0 the loop does not run: a command that expects no answer returns as
            // soon as it is written.
            while (answer.size() < count && std::chrono::steady_clock::now() < deadline) {
                pollfd in { fd_, POLLIN, 0 };
                if (::poll(&in, 1, 50) <= 0)
                    continue;
                char chunk[64];
                // Reads no more than is still missing. Surplus bytes stay in the line and spoil
                // the next answer, which is how an unexpected reply is noticed.
                const ssize_t n = ::read(fd_, chunk, std::min(sizeof chunk, count - answer.size()));
                if (n > 0)
                    answer.append(chunk, static_cast<std::size_t>(n));
            }
            return answer;
        }

        // Takes whatever is still coming, until the line is quiet.
        void Drain()
        {
            char chunk[64];
            pollfd in { fd_, POLLIN, 0 };
            while (::poll(&in, 1, 100) > 0 && ::read(fd_, chunk, sizeof chunk) > 0) { }
        }

    private:
        int fd_;
    };

    // Takes the same modes as HamlibTest but speaks through Client, so it also runs where rotctl
    // is not installed.
    class LineTest : public ::testing::TestWithParam<Mode>
    {
    };

    TEST_P(LineTest, HangsUpAfterTheGivenNumberOfAnswers)
    {
        const Mode& mode = GetParam();
        Simulator sim({ "--protocol", mode.protocol, "--hangup-after", "2" });
        ASSERT_TRUE(sim.Ready());
        const auto linked = [&] { return ::access(sim.Link().c_str(), F_OK) == 0; };
        Client client(sim.Link());
        ASSERT_TRUE(client.Open());
        // One byte is enough to show that an answer came; its content is checked in the
        // conversations.
        EXPECT_FALSE(client.Ask(mode.query, 1).empty());
        EXPECT_TRUE(linked()) << "one answer is not yet two";
        // The second answer may go down with the line it was written to.
        client.Ask(mode.query, 1);
        ASSERT_TRUE(PollFor([&] { return !linked(); })) << "the link goes with the line";
        EXPECT_EQ(sim.Wait(), 0);
    }

    INSTANTIATE_TEST_SUITE_P(Modes, LineTest, ::testing::ValuesIn(kModes),
        [](const auto& info) { return std::string(info.param.name); });

    struct Exchange
    {
        std::string sent;
        std::string answer; // empty: no answer; the next exchange's answer would show a stray one
    };

    // The exchanges of a conversation share one simulator and run in order, so a turn in one
    // decides the position read in the next. Each conversation starts again from azimuth 180 and
    // elevation 10.
    struct Conversation
    {
        const char* name;
        const char* protocol;
        std::vector<Exchange> exchanges;
    };

    // GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
    // Conversation. Without it a failing parameter would be printed as raw bytes.
    void PrintTo(const Conversation& conversation, std::ostream* out)
    {
        *out << conversation.name;
    }

    class ConversationTest : public ::testing::TestWithParam<Conversation>
    {
    };

    // From azimuth 180 and elevation 10, turning so fast that every turn is over at once.
    TEST_P(ConversationTest, AnswersAsTheController)
    {
        const Conversation& c = GetParam();
        Simulator sim({ "--protocol", c.protocol, "--start", "180", "--elevation", "10", "--speed",
            "1000000" });
        ASSERT_TRUE(sim.Ready());
        Client client(sim.Link());
        ASSERT_TRUE(client.Open());
        bool commanded = false;
        for (const auto& exchange : c.exchanges) {
            std::string answer = client.Ask(exchange.sent, exchange.answer.size());
            // A query in the same read as the command before it is answered before the turn.
            if (commanded)
                PollFor([&] {
                    if (answer == exchange.answer)
                        return true;
                    client.Drain();
                    answer = client.Ask(exchange.sent, exchange.answer.size());
                    return false;
                });
            EXPECT_EQ(answer, exchange.answer) << "after sending " << exchange.sent;
            // An empty answer marks the exchange as a command, after which the next reply may lag
            // behind.
            commanded = exchange.answer.empty();
        }
    }

    // Targets beyond the stops are limited, not refused: W450 181 ends at 360 and 180. L and D run
    // to the lower stops, 000 and 000. Numbers need three digits, so W090 045 turns while W90 45
    // gets "?>". A bare carriage return is passed over in silence.
    const Conversation kGs232bConversations[] = {
        { "Gs232bReadsBothAxesOrEither", "gs232b",
            { { "C2\r", "AZ=180  EL=010\r\n" }, { "C\r", "AZ=180\r\n" }, { "B\r", "EL=010\r\n" },
                { "c2\r", "AZ=180  EL=010\r\n" } } },
        { "Gs232bTurnsOneAxisOrBoth", "gs232b",
            { { "M200\r", "" }, { "C2\r", "AZ=200  EL=010\r\n" }, { "W090 045\r", "" },
                { "C2\r", "AZ=090  EL=045\r\n" } } },
        { "Gs232bEndStops", "gs232b",
            { { "W450 181\r", "" }, { "C2\r", "AZ=360  EL=180\r\n" }, { "L\r", "" }, { "D\r", "" },
                { "C2\r", "AZ=000  EL=000\r\n" } } },
        { "Gs232bRefusesWhatItDoesNotKnow", "gs232b",
            { { "Q\r", "?>\r\n" }, { "W90 45\r", "?>\r\n" }, { "\r", "" },
                { "C2\r", "AZ=180  EL=010\r\n" } } },
    };

    // Installed, the simulator is zoravek-rotator-sim: its help names it so, and names the
    // settings key that points the program at it.
    // The language the desktop asks for, for the programs this test starts.
    class DesktopLanguageForChildren
    {
    public:
        explicit DesktopLanguageForChildren(const char* lang)
        {
            // LC_ALL and LC_MESSAGES outrank LANG, and LANGUAGE can outrank it in gettext, so all
            // of them are cleared before LANG is set. Each value is copied first, because the
            // pointer from getenv may not survive a change to the environment.
            for (const char* name : kNames) {
                const char* value = std::getenv(name);
                saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
                ::unsetenv(name);
            }
            ::setenv("LANG", lang, 1);
        }
        ~DesktopLanguageForChildren()
        {
            // A variable that was unset is unset again rather than left empty. LANG is among the
            // saved names, so the constructor's own setting is undone too.
            for (const auto& [name, value] : saved_) {
                if (value)
                    ::setenv(name, value->c_str(), 1);
                else
                    ::unsetenv(name);
            }
        }

    private:
        static constexpr const char* kNames[] = { "LC_ALL", "LC_MESSAGES", "LANG", "LANGUAGE" };
        std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
    };

    TEST(RotatorSimHelp, NamesItselfAsStartedAndTheRealPortKey)
    {
        // The process id in the name keeps test runs going on at the same time out of each other's
        // folder.
        const auto folder = std::filesystem::temp_directory_path()
            / ("zoravek-sim-help-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        const auto installed = folder / "zoravek-rotator-sim";
        // Gives the program its installed name without copying it. A link's target is resolved
        // from the link's own folder, so ROTATOR_SIM has to be an absolute path.
        std::filesystem::create_symlink(ROTATOR_SIM, installed);
        const struct
        {
            const char* lang;
            const char* usage;
            const char* portKey;
        } languages[] = {
            { "en_US.UTF-8", "Usage: zoravek-rotator-sim ",
                "ComPort1=/tmp/rotator in the [ComPort] section" },
            { "C", "Использование: zoravek-rotator-sim ",
                "ComPort1=/tmp/rotator в разделе [ComPort]" },
        };
        for (const auto& language : languages) {
            const DesktopLanguageForChildren desktop(language.lang);
            for (const char* option : { "--help", "-h" }) {
                SCOPED_TRACE(std::string(language.lang) + " " + option);
                const Outcome run = Capture({ installed.string(), option });
                EXPECT_EQ(run.status, 0);
                // rfind with position 0 looks at the start and nowhere else, so the help has to
                // open with the usage line. Capture discards standard error, so it also has to be
                // printed on standard output.
                EXPECT_EQ(run.output.rfind(language.usage, 0), 0u) << run.output;
                EXPECT_NE(run.output.find(language.portKey), std::string::npos);
            }
        }
        std::filesystem::remove_all(folder);
    }

    // Both angles are sent with 360 added, in tenths, as one raw byte per digit: 5 4 0 0 is 540.0
    // - 360 = 180.0, and 3 7 0 0 is 370.0 - 360 = 10.0.
    const std::string kSpidAt180And10 = Spid({ 'W', 5, 4, 0, 0, 10, 3, 7, 0, 0, 10, ' ' });
    // Turn to azimuth 90 and elevation 45 at two pulses per degree: (360 + 90) × 2 = 900.
    const std::string kSpidTurnTo90And45
        = Spid({ 'W', '0', '9', '0', '0', 2, '0', '8', '1', '0', 2, 0x2F, ' ' });

    // The same turn is silent on rot2prog, while md01 answers it with 180 and 10, the position
    // before the turn. After it, 4 5 0 0 and 4 0 5 0 read as 450.0 - 360 = 90 and 405.0 - 360 =
    // 45. In the last conversation stray bytes, a frame closed by "x" instead of a space and a
    // turn with resolution 0 each go unanswered, and the next proper read still works.
    const Conversation kSpidConversations[] = {
        { "Rot2ProgReadsInTenths", "rot2prog", { { kSpidRead, kSpidAt180And10 } } },
        { "Rot2ProgTurnsAtTheResolutionGivenWithoutAnAnswer", "rot2prog",
            { { kSpidTurnTo90And45, "" },
                { kSpidRead, Spid({ 'W', 4, 5, 0, 0, 10, 4, 0, 5, 0, 10, ' ' }) } } },
        { "Md01AnswersATurnWithWhereItIs", "md01", { { kSpidTurnTo90And45, kSpidAt180And10 } } },
        { "Rot2ProgStopsAndAnswers", "rot2prog",
            { { Spid({ 'W', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x0F, ' ' }), kSpidAt180And10 } } },
        { "Rot2ProgFindsItsStepAgain", "rot2prog",
            { { "xyz" + kSpidRead, kSpidAt180And10 },
                { kSpidRead.substr(0, 12) + "x" + kSpidRead, kSpidAt180And10 },
                { Spid({ 'W', '0', '9', '0', '0', 0, '0', '8', '1', '0', 0, 0x2F, ' ' }), "" },
                { kSpidRead, kSpidAt180And10 } } },
    };

    // A line is a set of words taken one by one: EL45 AZ90 works in either order, and the unknown
    // XX does not spoil the AZ after it. Targets are limited to the stops, AZ400 to 360.0 and EL-5
    // to 0.0, and MU runs the elevation up to 180.0.
    const Conversation kEasycommConversations[] = {
        { "EasycommReadsBothAxesOnOneLineOrEachAlone", "easycomm",
            { { "AZ EL\n", "AZ180.0 EL10.0\n" }, { "AZ\n", "AZ180.0\n" }, { "EL\n", "EL10.0\n" },
                { "AZ EL\r\n", "AZ180.0 EL10.0\n" }, { "XX AZ\n", "AZ180.0\n" } } },
        { "EasycommTurnsEachAxis", "easycomm",
            { { "AZ200.5\n", "" }, { "AZ EL\n", "AZ200.5 EL10.0\n" }, { "EL45 AZ90\n", "" },
                { "AZ EL\n", "AZ90.0 EL45.0\n" } } },
        { "EasycommEndStops", "easycomm",
            { { "AZ400 EL-5\n", "" }, { "AZ EL\n", "AZ360.0 EL0.0\n" }, { "MU\n", "" },
                { "EL\n", "EL180.0\n" } } },
    };

    // One test body serves the three tables; each instantiation of ConversationTest needs a prefix
    // of its own, and the names within a table have to differ.
    INSTANTIATE_TEST_SUITE_P(Spid, ConversationTest, ::testing::ValuesIn(kSpidConversations),
        [](const auto& info) { return std::string(info.param.name); });
    INSTANTIATE_TEST_SUITE_P(Easycomm, ConversationTest,
        ::testing::ValuesIn(kEasycommConversations),
        [](const auto& info) { return std::string(info.param.name); });

    INSTANTIATE_TEST_SUITE_P(Gs232b, ConversationTest, ::testing::ValuesIn(kGs232bConversations),
        [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace zoravek
