// SPDX-License-Identifier: GPL-3.0-or-later
// zoravek --add-web-user, the built program without a window: the password on a pipe, or typed
// twice on a terminal that never shows it.

#include "web/accounts.h"
#include "web/adduser.h"

#include "tests/support/files.h"
#include "tests/support/waiting.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <csignal>
#include <poll.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

extern char** environ;

namespace zoravek::web {
namespace {

    namespace fs = std::filesystem;
    using testing::ReadFile;

    struct ProgramRun
    {
        int status = -1;
        std::string out, err;
    };

    // The program with its input on a pipe, as a script gives it, in the C locale: Russian.
    ProgramRun AddUser(const std::string& arguments, const std::string& input)
    {
        const testing::TempFolder io("web-adduser-io");
        const fs::path in = io.Path() / "in", out = io.Path() / "out", err = io.Path() / "err";
        std::ofstream(in, std::ios::binary) << input;
        const std::string command = "cat '" + in.string()
            + "' | env -u DISPLAY -u WAYLAND_DISPLAY -u LANGUAGE -u LC_ALL -u LC_MESSAGES LANG=C '"
            + ZORAVEK_PROGRAM + "' " + arguments + " >'" + out.string() + "' 2>'" + err.string()
            + "'";
        const int status = std::system(command.c_str());
        ProgramRun run;
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.out = ReadFile(out);
        run.err = ReadFile(err);
        return run;
    }

    unsigned Mode(const fs::path& path)
    {
        struct stat st
        {
        };
        return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0u;
    }

    class AddWebUserTest : public ::testing::Test
    {
    protected:
        testing::TempFolder folder_ { "web-adduser" };
        fs::path settings_ = folder_.Path() / "station.ini";
        fs::path file_ = folder_.Path() / "web-users";
        std::string Settings() const { return "--settings '" + settings_.string() + "'"; }
    };

    TEST_F(AddWebUserTest, ThePasswordOnAPipe)
    {
        const ProgramRun added
            = AddUser(Settings() + " --add-web-user anna", "Пароль с пробелами\n");
        EXPECT_EQ(added.status, 0) << added.err;
        EXPECT_EQ(
            added.out, "Учётная запись оператора «anna» сохранена в " + file_.string() + "\n");
        EXPECT_EQ(added.err, "");
        EXPECT_EQ(Mode(file_), 0600u);

        const ProgramRun viewer
            = AddUser(Settings() + " --add-web-user=boris --viewer", "no line feed at the end");
        EXPECT_EQ(viewer.status, 0) << viewer.err;
        EXPECT_EQ(
            viewer.out, "Учётная запись наблюдателя «boris» сохранена в " + file_.string() + "\n");
        const ProgramRun crlf
            = AddUser(Settings() + " --add-web-user carol", "written on Windows\r\nmore\n");
        EXPECT_EQ(crlf.status, 0) << crlf.err;

        Accounts accounts(file_.string());
        const std::optional<Account> anna = accounts.Verify("anna", "Пароль с пробелами");
        ASSERT_TRUE(anna);
        EXPECT_EQ(anna->role, Role::Operator);
        const std::optional<Account> boris = accounts.Verify("boris", "no line feed at the end");
        ASSERT_TRUE(boris);
        EXPECT_EQ(boris->role, Role::Viewer);
        EXPECT_TRUE(accounts.Verify("carol", "written on Windows"));
        EXPECT_FALSE(fs::exists(settings_)) << "the settings are not written";

        // Replaced: the new password and role count, the others stay.
        const ProgramRun replaced = AddUser(Settings() + " --add-web-user anna --viewer", "new\n");
        EXPECT_EQ(replaced.status, 0) << replaced.err;
        EXPECT_EQ(accounts.Verify("anna", "Пароль с пробелами"), std::nullopt);
        ASSERT_TRUE(accounts.Verify("anna", "new"));
        EXPECT_EQ(accounts.Verify("anna", "new")->role, Role::Viewer);
        EXPECT_TRUE(accounts.Verify("boris", "no line feed at the end"));
    }

    TEST_F(AddWebUserTest, Refusals)
    {
        const struct
        {
            const char* name;
            std::string arguments;
            std::string input;
            int status;
            std::string err; // the first line
        } rows[] = {
            { "no password", "--add-web-user anna", "", 1,
                "zoravek: пароль пуст — учётная запись не сохранена" },
            { "an empty line", "--add-web-user anna", "\nsecond\n", 1,
                "zoravek: пароль пуст — учётная запись не сохранена" },
            { "too long", "--add-web-user anna", std::string(kMaxPasswordBytes + 1, 'x') + "\n", 1,
                "zoravek: пароль длиннее 1024 байт — учётная запись не сохранена" },
            { "a name that does not fit", "--add-web-user 'анна'", "pw\n", 2,
                "zoravek: параметр «--add-web-user»: нужно от 1 до 32 латинских букв, цифр, «.», "
                "«_» или «-»" },
            { "no name", "--add-web-user", "pw\n", 2,
                "zoravek: параметру «--add-web-user» нужно значение ИМЯ" },
            { "--viewer alone", "--viewer", "pw\n", 2,
                "zoravek: параметр «--viewer» нужен только с --add-web-user" },
        };
        for (const auto& row : rows) {
            SCOPED_TRACE(row.name);
            const ProgramRun run = AddUser(Settings() + " " + row.arguments, row.input);
            EXPECT_EQ(run.status, row.status);
            EXPECT_EQ(run.out, "");
            EXPECT_EQ(run.err.substr(0, run.err.find('\n')), row.err);
        }
        EXPECT_FALSE(fs::exists(file_));

        // The file cannot be replaced: a folder in its place.
        fs::create_directory(file_);
        const ProgramRun blocked = AddUser(Settings() + " --add-web-user anna", "pw\n");
        EXPECT_EQ(blocked.status, 1);
        EXPECT_EQ(blocked.err,
            "zoravek: Файл учётных записей " + file_.string() + " — не обычный файл\n");
    }

    // A terminal: asked twice, echo off while typing, the terminal as it was afterwards.
    class Terminal
    {
    public:
        Terminal()
        {
            master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
            if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0)
                throw std::runtime_error("no pseudo-terminal");
            slave_ = ::open(::ptsname(master_), O_RDWR | O_NOCTTY | O_CLOEXEC);
        }
        ~Terminal()
        {
            ::close(slave_);
            ::close(master_);
        }
        Terminal(const Terminal&) = delete;
        Terminal& operator=(const Terminal&) = delete;

        int Slave() const { return slave_; }

        void Type(const std::string& text)
        {
            ASSERT_EQ(
                ::write(master_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
        }

        // All the terminal has shown, once it shows what: false when it never does.
        bool WaitFor(const std::string& what)
        {
            return testing::PollFor([&] {
                char buffer[4096];
                pollfd in { master_, POLLIN, 0 };
                while (::poll(&in, 1, 0) == 1 && (in.revents & POLLIN)) {
                    const ssize_t n = ::read(master_, buffer, sizeof buffer);
                    if (n <= 0)
                        break;
                    shown_.append(buffer, static_cast<std::size_t>(n));
                }
                return shown_.find(what) != std::string::npos;
            });
        }
        const std::string& Shown() const { return shown_; }

    private:
        int master_ = -1;
        int slave_ = -1;
        std::string shown_;
    };

    // The program with the terminal as its standard input, output and error.
    pid_t StartOnTerminal(const Terminal& terminal, const std::vector<std::string>& arguments)
    {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        for (const int fd : { 0, 1, 2 })
            posix_spawn_file_actions_adddup2(&actions, terminal.Slave(), fd);
        std::vector<std::string> words { ZORAVEK_PROGRAM };
        words.insert(words.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        std::vector<std::string> environment { "LANG=C" };
        for (char** e = environ; *e; ++e) {
            const std::string variable = *e;
            if (variable.rfind("ASAN_", 0) == 0 || variable.rfind("LSAN_", 0) == 0
                || variable.rfind("UBSAN_", 0) == 0 || variable.rfind("PATH=", 0) == 0)
                environment.push_back(variable);
        }
        std::vector<char*> envp;
        for (std::string& variable : environment)
            envp.push_back(variable.data());
        envp.push_back(nullptr);
        pid_t pid = -1;
        const int error = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        return error == 0 ? pid : -1;
    }

    // The exit status, or minus the signal that ended the program.
    int ExitStatus(pid_t pid)
    {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
        return WIFEXITED(status)  ? WEXITSTATUS(status)
            : WIFSIGNALED(status) ? -WTERMSIG(status)
                                  : -1000;
    }

    TEST_F(AddWebUserTest, TypedTwiceWithoutEcho)
    {
        struct termios before
        {
        };
        Terminal terminal;
        ASSERT_EQ(::tcgetattr(terminal.Slave(), &before), 0);
        ASSERT_TRUE(before.c_lflag & ECHO);
        const pid_t pid = StartOnTerminal(
            terminal, { "--settings", settings_.string(), "--add-web-user", "anna" });
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(terminal.WaitFor("Пароль для «anna»: ")) << terminal.Shown();
        terminal.Type("тайна 7\n");
        ASSERT_TRUE(terminal.WaitFor("Повторите пароль: ")) << terminal.Shown();
        terminal.Type("тайна 7\n");
        EXPECT_EQ(ExitStatus(pid), 0) << terminal.Shown();
        ASSERT_TRUE(terminal.WaitFor("сохранена в " + file_.string())) << terminal.Shown();
        EXPECT_EQ(terminal.Shown().find("тайна"), std::string::npos) << terminal.Shown();

        struct termios after
        {
        };
        ASSERT_EQ(::tcgetattr(terminal.Slave(), &after), 0);
        EXPECT_EQ(after.c_lflag, before.c_lflag) << "echo is back";
        EXPECT_TRUE(Accounts(file_.string()).Verify("anna", "тайна 7"));
        EXPECT_EQ(Mode(file_), 0600u);
    }

    // Ctrl+C while the password is typed: the program ends, the terminal shows what is typed
    // again.
    TEST_F(AddWebUserTest, InterruptedTheEchoComesBack)
    {
        Terminal terminal;
        struct termios before
        {
        };
        ASSERT_EQ(::tcgetattr(terminal.Slave(), &before), 0);
        const pid_t pid = StartOnTerminal(
            terminal, { "--settings", settings_.string(), "--add-web-user", "anna" });
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(terminal.WaitFor("Пароль для «anna»: ")) << terminal.Shown();
        ::kill(pid, SIGINT);
        EXPECT_EQ(ExitStatus(pid), -SIGINT);
        struct termios after
        {
        };
        ASSERT_EQ(::tcgetattr(terminal.Slave(), &after), 0);
        EXPECT_EQ(after.c_lflag, before.c_lflag);
        EXPECT_FALSE(fs::exists(file_));
    }

    TEST_F(AddWebUserTest, TwoPasswordsThatDifferAreRefused)
    {
        Terminal terminal;
        const pid_t pid = StartOnTerminal(
            terminal, { "--settings", settings_.string(), "--add-web-user", "anna" });
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(terminal.WaitFor("Пароль для «anna»: ")) << terminal.Shown();
        terminal.Type("one\n");
        ASSERT_TRUE(terminal.WaitFor("Повторите пароль: ")) << terminal.Shown();
        terminal.Type("two\n");
        EXPECT_EQ(ExitStatus(pid), 1);
        EXPECT_TRUE(terminal.WaitFor("zoravek: пароли не совпадают — учётная запись не сохранена"))
            << terminal.Shown();
        EXPECT_FALSE(fs::exists(file_));
    }

} // namespace
} // namespace zoravek::web
