// SPDX-License-Identifier: GPL-3.0-or-later
// The command line: read before any window, --help and --version answered, anything else wrong
// refused with the usage and status 2.

#include "ui/commandline.h"
#include "core/text.h"

#include "tests/support/files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace zoravek {
namespace {

    namespace fs = std::filesystem;
    using testing::ReadFile;
    using Action = CommandLine::Action;

    struct ParseRow
    {
        const char* name;
        std::vector<std::string_view> arguments;
        Action action;
        std::optional<std::string> settingsFile;
        std::string error;
    };

    TEST(CommandLine, Parse)
    {
        const ParseRow rows[] = {
            { "nothing: run as always", {}, Action::Run, {}, "" },
            { "--settings FILE", { "--settings", "/tmp/второй.ini" }, Action::Run,
                "/tmp/второй.ini", "" },
            { "--settings=FILE", { "--settings=rotator 2.ini" }, Action::Run, "rotator 2.ini", "" },
            { "the last --settings counts", { "--settings", "a.ini", "--settings=b.ini" },
                Action::Run, "b.ini", "" },
            { "--help", { "--help" }, Action::Help, {}, "" },
            { "-h", { "-h" }, Action::Help, {}, "" },
            { "-h takes no value", { "-h=1" }, Action::UsageError, {},
                "параметр «-h» не принимает значения" },
            { "--version", { "--version" }, Action::Version, {}, "" },
            { "--help wins over --version", { "--version", "--help" }, Action::Help, {}, "" },
            { "unknown option", { "--port", "ttyS0" }, Action::UsageError, {},
                "неизвестный параметр «--port»" },
            { "unknown option after --help", { "--help", "-x" }, Action::UsageError, {},
                "неизвестный параметр «-x»" },
            { "Qt's own options are not taken", { "-platform", "offscreen" }, Action::UsageError,
                {}, "неизвестный параметр «-platform»" },
            { "a lone dash", { "-" }, Action::UsageError, {}, "неизвестный параметр «-»" },
            { "stray argument", { "map.bmp" }, Action::UsageError, {},
                "лишний аргумент «map.bmp»" },
            { "--settings without its file", { "--settings" }, Action::UsageError, {},
                "параметру «--settings» нужно значение ФАЙЛ" },
            { "--settings with an empty file name", { "--settings=" }, Action::UsageError, {},
                "параметру «--settings» нужно значение ФАЙЛ" },
            { "a value for an option without one", { "--version=2" }, Action::UsageError, {},
                "параметр «--version» не принимает значения" },
        };
        for (const ParseRow& row : rows) {
            SCOPED_TRACE(row.name);
            const CommandLine got = ParseCommandLine(row.arguments);
            EXPECT_EQ(got.action, row.action);
            EXPECT_EQ(got.settingsFile, row.settingsFile);
            EXPECT_EQ(got.error, row.error);
        }
    }

    // Network control's address for one run: checked before any window, empty turns it off.
    TEST(CommandLine, Listen)
    {
        const struct
        {
            const char* name;
            std::vector<std::string_view> arguments;
            std::optional<std::string> listen;
            bool wrong;
        } rows[] = {
            { "not given: options.ini decides", {}, std::nullopt, false },
            { "IPv4", { "--listen", "127.0.0.1:4534" }, "127.0.0.1:4534", false },
            { "IPv6 in brackets", { "--listen=[::1]:4533" }, "[::1]:4533", false },
            { "empty turns it off", { "--listen=" }, "", false },
            { "empty as its own argument", { "--listen", "" }, "", false },
            { "no port", { "--listen", "127.0.0.1" }, std::nullopt, true },
            { "a host name", { "--listen", "example.org:4533" }, std::nullopt, true },
            { "missing value", { "--listen" }, std::nullopt, true },
        };
        for (const auto& row : rows) {
            SCOPED_TRACE(row.name);
            const CommandLine got = ParseCommandLine(row.arguments);
            EXPECT_EQ(got.action, row.wrong ? Action::UsageError : Action::Run) << got.error;
            EXPECT_EQ(got.listen, row.listen);
            if (row.wrong) {
                EXPECT_EQ(got.error.rfind("параметр", 0), 0u) << got.error;
            }
        }
    }

    // The web page's address for one run, and an account added without a window.
    TEST(CommandLine, WebOptions)
    {
        const struct
        {
            const char* name;
            std::vector<std::string_view> arguments;
            Action action;
            std::optional<std::string> web;
            std::string webUser;
            bool viewer;
            std::string error;
        } rows[] = {
            { "not given", {}, Action::Run, {}, "", false, "" },
            { "--web", { "--web", "127.0.0.1:8073" }, Action::Run, "127.0.0.1:8073", "", false,
                "" },
            { "--web elsewhere: the settings' files decide later", { "--web=0.0.0.0:8443" },
                Action::Run, "0.0.0.0:8443", "", false, "" },
            { "--web= turns it off", { "--web=" }, Action::Run, "", "", false, "" },
            { "--web without a port", { "--web", "127.0.0.1" }, Action::UsageError, {}, "", false,
                "параметр «--web»: неверный адрес «127.0.0.1» в [Web] Listen: нужно АДРЕС:ПОРТ, "
                "например 127.0.0.1:8073" },
            { "an operator", { "--add-web-user", "anna" }, Action::AddWebUser, {}, "anna", false,
                "" },
            { "a viewer", { "--viewer", "--add-web-user=R3ABC" }, Action::AddWebUser, {}, "R3ABC",
                true, "" },
            { "with its settings", { "--settings", "b.ini", "--add-web-user", "anna" },
                Action::AddWebUser, {}, "anna", false, "" },
            { "--help wins", { "--add-web-user", "anna", "--help" }, Action::Help, {}, "anna",
                false, "" },
            { "a name with a blank", { "--add-web-user", "anna b" }, Action::UsageError, {}, "",
                false,
                "параметр «--add-web-user»: нужно от 1 до 32 латинских букв, цифр, «.», «_» или "
                "«-»" },
            { "no name", { "--add-web-user" }, Action::UsageError, {}, "", false,
                "параметру «--add-web-user» нужно значение ИМЯ" },
            { "never a password", { "--add-web-user", "anna", "secret" }, Action::UsageError, {},
                "", false, "лишний аргумент «secret»" },
            { "--viewer alone", { "--viewer" }, Action::UsageError, {}, "", false,
                "параметр «--viewer» нужен только с --add-web-user" },
        };
        for (const auto& row : rows) {
            SCOPED_TRACE(row.name);
            const CommandLine got = ParseCommandLine(row.arguments);
            EXPECT_EQ(got.action, row.action);
            EXPECT_EQ(got.error, row.error);
            if (row.error.empty()) {
                EXPECT_EQ(got.web, row.web);
                EXPECT_EQ(got.webUser, row.webUser);
                EXPECT_EQ(got.webViewer, row.viewer);
            }
        }
    }

    TEST(CommandLine, AnswersGoToTheirStreams)
    {
        const struct
        {
            const char* name;
            std::vector<std::string_view> arguments;
            std::optional<int> status;
            bool out;
            bool err;
        } rows[] = {
            { "run", {}, std::nullopt, false, false },
            { "help", { "--help" }, 0, true, false },
            { "version", { "--version" }, 0, true, false },
            { "wrong", { "--bad" }, 2, false, true },
        };
        for (const auto& row : rows) {
            SCOPED_TRACE(row.name);
            std::ostringstream out, err;
            EXPECT_EQ(AnswerCommandLine(ParseCommandLine(row.arguments), "zoravek", out, err),
                row.status);
            EXPECT_EQ(!out.str().empty(), row.out);
            EXPECT_EQ(!err.str().empty(), row.err);
        }
    }

    TEST(CommandLine, UsageNamesEveryOptionInItsColumn)
    {
        const std::string usage = UsageText("zoravek");
        EXPECT_EQ(usage.rfind("Использование: zoravek [ПАРАМЕТР]...\n", 0), 0u) << usage;
        for (const char* line : { "\n  -h, --help           показать",
                 "\n  --version            показать", "\n  --settings ФАЙЛ      хранить",
                 "\n  --listen АДРЕС:ПОРТ  сетевое", "\n  --web АДРЕС:ПОРТ     веб-страница",
                 "\n  --add-web-user ИМЯ   добавить", "\n  --viewer             с --add-web-user" })
            EXPECT_NE(usage.find(line), std::string::npos) << line << "\n" << usage;
        EXPECT_EQ(VersionText().rfind("Зоравек " ZORAVEK_VERSION "\n", 0), 0u);
        EXPECT_NE(VersionText().find("Карты: Natural Earth"), std::string::npos) << VersionText();
    }

    // Every option's help starts in one column, in either language, however long the option.
    TEST(CommandLine, UsageKeepsOneColumnInEitherLanguage)
    {
        for (const Language language : { Language::Russian, Language::English }) {
            Text::Use(language, [](const char* source) {
                return std::string(source) == "АДРЕС:ПОРТ" ? std::string("HOST:PORT") : source;
            });
            std::istringstream lines(UsageText("zoravek"));
            Text::Use(Language::Russian, nullptr);
            std::set<std::size_t> columns;
            std::string line;
            while (std::getline(lines, line)) {
                if (line.rfind("  -", 0) != 0)
                    continue;
                const std::size_t gap = line.find("  ", 2);
                ASSERT_NE(gap, std::string::npos) << line;
                const std::string left = line.substr(0, line.find_first_not_of(' ', gap));
                std::size_t characters = 0;
                for (const char c : left)
                    characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
                columns.insert(characters);
            }
            EXPECT_EQ(columns.size(), 1u) << "columns: " << columns.size();
        }
    }

    struct ProgramRun
    {
        int status = -1;
        std::string out;
        std::string err;
    };

    // The real program, with no display of any kind: what it answers must need none. Its
    // language is the one `environment` asks for (by default the C locale: Russian).
    ProgramRun RunProgram(const std::string& arguments, const std::string& environment = "LANG=C",
        const std::string& program = ZORAVEK_PROGRAM)
    {
        const fs::path out
            = fs::temp_directory_path() / ("zoravek-cl-out-" + std::to_string(getpid()));
        const fs::path err
            = fs::temp_directory_path() / ("zoravek-cl-err-" + std::to_string(getpid()));
        const std::string command
            = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u LANG -u LANGUAGE -u LC_ALL "
              "-u LC_MESSAGES "
            + environment + " '" + program + "' " + arguments + " >'" + out.string() + "' 2>'"
            + err.string() + "'";
        ProgramRun run;
        const int status = std::system(command.c_str());
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.out = ReadFile(out);
        run.err = ReadFile(err);
        fs::remove(out);
        fs::remove(err);
        return run;
    }

    TEST(CommandLine, ProgramAnswersBeforeAnyWindow)
    {
        const ProgramRun version = RunProgram("--version");
        EXPECT_EQ(version.status, 0) << version.err;
        EXPECT_EQ(version.out, VersionText());

        const ProgramRun help = RunProgram("--help");
        EXPECT_EQ(help.status, 0) << help.err;
        EXPECT_EQ(help.out, UsageText("zoravek"));

        const ProgramRun wrong = RunProgram("--no-such-option");
        EXPECT_EQ(wrong.status, 2);
        EXPECT_EQ(wrong.out, "");
        EXPECT_EQ(
            wrong.err, "zoravek: неизвестный параметр «--no-such-option»\n" + UsageText("zoravek"));
    }

    // The first line of --help, and of the answer to a wrong argument, in the language chosen by
    // the command line, the settings file and the desktop.
    TEST(CommandLine, AnswersInTheChosenLanguage)
    {
        const testing::TempFolder folder("cl-language");
        const fs::path english = folder.Path() / "english.ini";
        const fs::path russian = folder.Path() / "russian.ini";
        std::ofstream(english) << "[Form]\nLanguage=en\n";
        std::ofstream(russian) << "[Form]\nLanguage=ru\n";
        const std::string ru = "Использование: zoravek [ПАРАМЕТР]...";
        const std::string en = "Usage: zoravek [OPTION]...";
        const struct
        {
            const char* name;
            std::string environment;
            std::string arguments;
            std::string firstLine;
        } cases[] = {
            { "C locale", "LANG=C", "", ru },
            { "Russian desktop", "LANG=ru_RU.UTF-8", "", ru },
            { "English desktop", "LANG=en_US.UTF-8", "", en },
            { "German desktop", "LANG=de_DE.UTF-8", "", en },
            { "LANGUAGE first", "LANG=ru_RU.UTF-8 LANGUAGE=en", "", en },
            { "--language over the desktop", "LANG=en_US.UTF-8", "--language ru", ru },
            { "--language en", "LANG=C", "--language=en", en },
            { "setting over the desktop", "LANG=en_US.UTF-8", "--settings " + russian.string(),
                ru },
            { "setting en", "LANG=C", "--settings " + english.string(), en },
            { "--language over the setting", "LANG=C",
                "--settings " + english.string() + " --language ru", ru },
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            const ProgramRun help = RunProgram(c.arguments + " --help", c.environment);
            EXPECT_EQ(help.status, 0) << help.err;
            EXPECT_EQ(help.out.substr(0, help.out.find('\n')), c.firstLine);
        }
        const ProgramRun wrong = RunProgram("--bogus", "LANG=en_US.UTF-8");
        EXPECT_EQ(wrong.status, 2);
        EXPECT_EQ(wrong.err.substr(0, wrong.err.find('\n')), "zoravek: unknown option “--bogus”");
        const ProgramRun language = RunProgram("--language de", "LANG=C");
        EXPECT_EQ(language.status, 2);
        EXPECT_EQ(language.err.substr(0, language.err.find('\n')),
            "zoravek: параметр «--language»: нужно ru или en");
    }

    // A copy run from a folder another user can write beside speaks the English built into it,
    // whatever translation that user leaves where an install keeps its data.
    TEST(CommandLine, ATranslationBesideTheProgramIsNotRead)
    {
        const testing::TempFolder folder("cl-planted");
        const fs::path program = folder.Path() / "bin" / "zoravek";
        const fs::path planted = folder.Path() / "share" / "zoravek" / "translations";
        fs::create_directories(program.parent_path());
        fs::create_directories(planted);
        fs::copy_file(ZORAVEK_PROGRAM, program);
        fs::copy_file(ZORAVEK_PLANTED_QM, planted / "zoravek_en.qm");
        const ProgramRun help = RunProgram("--help", "LANG=en_US.UTF-8", program.string());
        EXPECT_EQ(help.status, 0) << help.err;
        EXPECT_EQ(help.out.substr(0, help.out.find('\n')), "Usage: zoravek [OPTION]...");
    }

} // namespace
} // namespace zoravek
