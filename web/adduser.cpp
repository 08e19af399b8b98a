// SPDX-License-Identifier: GPL-3.0-or-later
#include "web/adduser.h"

#include "core/errors.h"
#include "core/text.h"

#include <sodium.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace zoravek::web {

namespace {

    // A password read, wiped from memory when it goes.
    struct Secret
    {
        std::string text;
        // Covers the string's present length only, so the text must not have moved to another
        // buffer before; ReadLine reserves its room for that reason.
        ~Secret()
        {
            if (!text.empty())
                sodium_memzero(text.data(), text.size());
        }
    };

    // Thrown here for trouble with the password and caught in AddWebUser, which prints the message
    // and returns 1.
    struct Refusal
    {
        std::string message;
    };

    // One line from fd, without its line end; Refusal when it is too long or cannot be read.
    void ReadLine(int fd, Secret& line)
    {
        // Room for the longest line at once: growing the string would leave an unwiped copy of the
        // password in freed memory.
        line.text.reserve(kMaxPasswordBytes + 2);
        for (;;) {
            char c = 0;
            // One byte at a time, so nothing past the line feed is taken from a pipe or from the
            // second prompt's answer.
            const ssize_t n = ::read(fd, &c, 1);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                throw Refusal { Text::tr("не удаётся прочитать пароль: %1", std::strerror(errno)) };
            if (n == 0 || c == '\n')
                break;
            // One byte over the limit is let in, since it may be the CR of a CR LF ending. After
            // that CR is removed the length is checked again, strictly.
            if (line.text.size() > kMaxPasswordBytes)
                throw Refusal { Text::tr(
                    "пароль длиннее %1 байт — учётная запись не сохранена", kMaxPasswordBytes) };
            line.text += c;
        }
        if (!line.text.empty() && line.text.back() == '\r')
            line.text.pop_back();
        if (line.text.size() > kMaxPasswordBytes)
            throw Refusal { Text::tr(
                "пароль длиннее %1 байт — учётная запись не сохранена", kMaxPasswordBytes) };
    }

    // The terminal as it was, put back when a signal ends the program while echo is off.
    int echoFd = -1;
    // Kept at file level because a signal handler receives nothing but the signal number.
    termios echoSaved {};

    // Sets the default action and raises the signal again, so the program still ends by that
    // signal and its parent sees why.
    extern "C" void RestoreEchoAndDie(int signal)
    {
        ::tcsetattr(echoFd, TCSANOW, &echoSaved);
        std::signal(signal, SIG_DFL);
        std::raise(signal);
    }

    constexpr int kEndingSignals[] = { SIGINT, SIGTERM, SIGHUP, SIGQUIT };

    // Echo off on the terminal while a password is typed.
    class NoEcho
    {
    public:
        explicit NoEcho(int fd)
        {
            // Without the present settings there is nothing to put back, so echo and signals are
            // left alone and the destructor has nothing to undo.
            if (::tcgetattr(fd, &echoSaved) != 0)
                return;
            // The descriptor and saved settings must be in place before the handlers are, since a
            // signal may come at any moment after.
            echoFd = fd;
            for (const int signal : kEndingSignals)
                std::signal(signal, RestoreEchoAndDie);
            termios quiet = echoSaved;
            quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
            // The line feed is still shown, so the next prompt starts on a new line although the
            // typing is hidden.
            quiet.c_lflag |= ECHONL;
            // TCSAFLUSH also throws away input typed before the prompt, so it does not end up in
            // the password.
            on_ = ::tcsetattr(fd, TCSAFLUSH, &quiet) == 0;
        }
        // Echo comes back before the handlers go; the other way round, a signal in between would
        // leave the terminal silent.
        ~NoEcho()
        {
            if (on_)
                ::tcsetattr(echoFd, TCSAFLUSH, &echoSaved);
            if (echoFd >= 0)
                for (const int signal : kEndingSignals)
                    std::signal(signal, SIG_DFL);
            echoFd = -1;
        }
        NoEcho(const NoEcho&) = delete;
        NoEcho& operator=(const NoEcho&) = delete;

    private:
        bool on_ = false;
    };

    // write may take only part of the text, so the rest is sent again until none is left; an
    // interrupted call is simply repeated.
    bool WriteAll(int fd, std::string_view rest)
    {
        while (!rest.empty()) {
            const ssize_t n = ::write(fd, rest.data(), rest.size());
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            rest.remove_prefix(static_cast<std::size_t>(n));
        }
        return true;
    }

    // On the terminal typed at; on standard error when that terminal was opened for reading only.
    void Prompt(int fd, const std::string& text)
    {
        if (!WriteAll(fd, text))
            WriteAll(STDERR_FILENO, text);
    }

    void AskOnTerminal(int fd, const std::string& name, Secret& password)
    {
        Secret again;
        {
            const NoEcho quiet(fd);
            Prompt(fd, Text::tr("Пароль для «%1»: ", name));
            ReadLine(fd, password);
            // An empty first answer skips the repeat; AddWebUser then refuses it with its own
            // message.
            if (password.text.empty())
                return;
            Prompt(fd, Text::tr("Повторите пароль: "));
            ReadLine(fd, again);
        }
        if (again.text != password.text)
            throw Refusal { Text::tr("пароли не совпадают — учётная запись не сохранена") };
    }

    // The missing folders on the way to the file, for the owner only, as the settings' own.
    void MakeFolders(const std::string& folder)
    {
        // Parents come first: with only /a present, "/a/b/c" makes /a/b and then /a/b/c. An
        // existing path, or an error other than a missing one, ends the descent.
        struct stat st
        {
        };
        if (folder.empty() || ::stat(folder.c_str(), &st) == 0 || errno != ENOENT)
            return;
        const std::size_t slash = folder.rfind('/');
        if (slash != std::string::npos && slash > 0)
            MakeFolders(folder.substr(0, slash));
        ::mkdir(folder.c_str(), 0700);
    }

} // namespace

// The name is checked before a password is asked for. A terminal is prompted twice; a pipe or file
// gives one line, without prompts. Returns 0 when saved and 1 after a Refusal or Exception, with
// the reason on err.
int AddWebUser(const std::string& accountsFile, bool makeFolder, const std::string& name, Role role,
    int input, std::ostream& out, std::ostream& err, std::string_view programName)
{
    try {
        if (!ValidAccountName(name))
            throw Exception(Text::tr(
                "Имя «%1» не годится: нужно от 1 до 32 латинских букв, цифр, «.», «_» или «-»",
                name));
        Secret password;
        if (::isatty(input))
            AskOnTerminal(input, name, password);
        else
            ReadLine(input, password);
        if (password.text.empty())
            throw Refusal { Text::tr("пароль пуст — учётная запись не сохранена") };
        // Folders are made only once there is a usable password, so a refused one leaves no empty
        // folders behind.
        if (makeFolder) {
            const std::size_t slash = accountsFile.rfind('/');
            if (slash != std::string::npos && slash > 0)
                MakeFolders(accountsFile.substr(0, slash));
        }
        Accounts(accountsFile).Put(name, role, password.text);
        out << (role == Role::Operator
                ? Text::tr("Учётная запись оператора «%1» сохранена в %2\n", name, accountsFile)
                : Text::tr("Учётная запись наблюдателя «%1» сохранена в %2\n", name, accountsFile));
        return 0;
    } catch (const Refusal& refusal) {
        err << programName << ": " << refusal.message << "\n";
    } catch (const Exception& e) {
        err << programName << ": " << e.what() << "\n";
    }
    return 1;
}

} // namespace zoravek::web
