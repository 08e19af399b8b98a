// SPDX-License-Identifier: GPL-3.0-or-later
// The second line of an open that failed: which device, why, and what the operator can do.

#include "port/open_trouble.h"

#include "core/refusal.h"
#include "core/text.h"
#include "core/utf8.h"

#include <dirent.h>
#include <grp.h>
#include <pwd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

namespace zoravek {

namespace {
    // Turns a failed open, or an open file that cannot serve as a line, into a message for the
    // operator. OpenTrouble sorts the error code with RefusalOf, then looks up the node's owner
    // and mode or searches procfs for the holder. NotALine works the other way, from a descriptor
    // that is already open: it tests for a terminal, then for a pseudo-terminal master, then for a
    // terminal of this process. A lookup that fails yields an empty string or nullopt, so the
    // caller simply has less to show.
    std::optional<DeviceAccess> AccessOf(const std::string& path)
    {
        struct stat st
        {
        };
        if (::stat(path.c_str(), &st) != 0)
            return std::nullopt;
        const group* g = ::getgrgid(st.st_gid);
        const passwd* p = ::getpwuid(st.st_uid);
        // An id with no account or group entry is shown as its number. The mask drops the file
        // type from st_mode and keeps the permission bits.
        return DeviceAccess { p != nullptr ? p->pw_name : std::to_string(st.st_uid),
            g != nullptr ? g->gr_name : std::to_string(st.st_gid), st.st_gid, st.st_mode & 07777u };
    }

    std::string ThisUser()
    {
        // The effective user, since that is the identity an open is checked against, even where
        // the real user differs.
        const passwd* p = ::getpwuid(::geteuid());
        return p != nullptr ? p->pw_name : std::to_string(::geteuid());
    }

    std::string RealPath(const std::string& path)
    {
        std::unique_ptr<char, decltype(&std::free)> real(
            ::realpath(path.c_str(), nullptr), &std::free);
        // A path that cannot be resolved is compared as it was given.
        return real ? std::string(real.get()) : path;
    }

    std::string LinkTarget(const std::string& link)
    {
        std::array<char, PATH_MAX> target {};
        const ssize_t n = ::readlink(link.c_str(), target.data(), target.size() - 1);
        // readlink does not end its result with a zero byte, so the length it returns bounds the
        // string.
        return n > 0 ? std::string(target.data(), static_cast<std::size_t>(n)) : std::string();
    }

    // The links in a process's fd folder name the file that was really opened, so device must
    // already be resolved: a by-id link would match nothing. A folder that may not be read, as
    // with another user's process, counts as not having it open.
    bool HasOpen(const std::string& fdFolder, const std::string& device)
    {
        DIR* fds = ::opendir(fdFolder.c_str());
        if (fds == nullptr)
            return false;
        bool found = false;
        while (const dirent* fd = ::readdir(fds)) {
            if (fd->d_name[0] != '.' && LinkTarget(fdFolder + "/" + fd->d_name) == device) {
                found = true;
                break;
            }
        }
        ::closedir(fds);
        return found;
    }
} // namespace

namespace {
    std::string CommandName(const std::string& procRoot, long pid)
    {
        std::string name;
        std::getline(std::ifstream(procRoot + "/" + std::to_string(pid) + "/comm"), name);
        return name;
    }

    // The process holding the device's lock, as the kernel's table of locks shows it: many may
    // have the device open, one holds the lock.
    std::optional<PortHolder> LockHolder(const std::string& path, const std::string& procRoot)
    {
        // The lock table identifies a file by its filesystem's device and its inode, hence st_dev
        // here and not st_rdev, the number of the terminal itself.
        struct stat st
        {
        };
        if (::stat(path.c_str(), &st) != 0)
            return std::nullopt;
        std::ifstream locks(procRoot + "/locks");
        std::string line;
        while (std::getline(locks, line)) {
            std::istringstream fields(line);
            std::string number, kind, advisory, mode, where;
            long pid = 0;
            // A waiter's line has "->" where the kind stands, so it is skipped and only a lock
            // that is held can match.
            if (!(fields >> number >> kind >> advisory >> mode >> pid >> where) || kind != "FLOCK")
                continue;
            unsigned major = 0, minor = 0;
            unsigned long inode = 0;
            // Device numbers are hexadecimal and the inode decimal: "00:1a:345" is major 0, minor
            // 26, inode 345.
            if (std::sscanf(where.c_str(), "%x:%x:%lu", &major, &minor, &inode) == 3
                && major == ::major(st.st_dev) && minor == ::minor(st.st_dev) && inode == st.st_ino)
                return PortHolder { CommandName(procRoot, pid), pid };
        }
        return std::nullopt;
    }
} // namespace

std::optional<PortHolder> FindPortHolder(const std::string& path, const std::string& procRoot)
{
    // The lock comes first because a process that merely has the device open need not be the one
    // that keeps others out.
    if (auto holder = LockHolder(path, procRoot))
        return holder;
    const std::string device = RealPath(path);
    DIR* proc = ::opendir(procRoot.c_str());
    if (proc == nullptr)
        return std::nullopt;
    std::optional<PortHolder> holder;
    while (const dirent* entry = ::readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        // Only names that are a number throughout are processes: "self" stops strtol at its first
        // character, "12x" at its third.
        if (end == entry->d_name || *end != '\0')
            continue;
        const std::string folder = procRoot + "/" + entry->d_name;
        if (!HasOpen(folder + "/fd", device))
            continue;
        holder = PortHolder { CommandName(procRoot, pid), pid };
        break;
    }
    ::closedir(proc);
    return holder;
}

std::string PermissionLine(
    const std::string& path, const std::string& group, const std::string& user)
{
    return Text::tr("Нет прав на %1: добавьте пользователя в группу %2 (sudo usermod -aG %2 %3) и "
                    "войдите в систему заново.",
        path, group, user);
}

std::string NoRightsLine(
    const std::string& path, const DeviceAccess& access, const std::string& user)
{
    const unsigned groupReadWrite = S_IRGRP | S_IWGRP;
    // Both bits are needed, as a port is read and written. Mode 0660 gives 0060 and passes for a
    // group other than 0; 0640 gives 0040 and falls through to the owner's advice, since joining
    // that group would not be enough.
    if (access.gid != 0 && (access.mode & groupReadWrite) == groupReadWrite)
        return PermissionLine(path, access.group, user);
    return Text::tr("Нет прав на %1: открыть его может только владелец (%2). Обычно помогает "
                    "правило udev, отдающее устройство группе dialout.",
        path, access.owner);
}

std::string OpenTrouble(const std::string& path, int code)
{
    // The lookups take the full path; only the text of a message gets the shortened name, which
    // may no longer lead to a file.
    switch (RefusalOf(code)) {
    case Refusal::NoRights: {
        const auto access = AccessOf(path);
        return access ? NoRightsLine(ShownPortName(path), *access, ThisUser()) : std::string();
    }
    case Refusal::Busy:
        // The holder may stay unknown, for instance when its fd folder is closed to this user;
        // then no line is added.
        if (const auto holder = FindPortHolder(path))
            return Text::tr("Порт занят программой %1 (PID %2).", holder->name, holder->pid);
        return {};
    case Refusal::Missing:
        return Text::tr(
            "Порт %1 не найден: проверьте, что адаптер подключён.", ShownPortName(path));
    default:
        return {};
    }
}

std::string ShownPortName(const std::string& path)
{
    // Long enough for the longest by-id names of common adapters.
    constexpr std::size_t kLongest = 80;
    return ElideMiddle(path, kLongest);
}

namespace {
    // The terminal behind fd, as the kernel numbers it: /dev/tty and /proc/self/fd/N lead to the
    // terminal they stand for.
    std::optional<dev_t> TerminalOf(int fd)
    {
        unsigned int device = 0;
        if (::ioctl(fd, TIOCGDEV, &device) == 0)
            return static_cast<dev_t>(device);
        struct stat st
        {
        };
        // Reached when the ioctl is refused. The node's own number is the next best answer, though
        // for /dev/tty it is that alias's number and not the terminal behind it.
        if (::fstat(fd, &st) == 0 && S_ISCHR(st.st_mode))
            return st.st_rdev;
        return std::nullopt;
    }

    // The controlling terminal from the process's table entry (0 for none): the field after
    // the session, counted from the ')' that ends the command name, which may hold anything.
    std::optional<dev_t> ControllingTerminal(const std::string& procRoot)
    {
        std::ifstream file(procRoot + "/self/stat");
        const std::string stat((std::istreambuf_iterator<char>(file)), {});
        // The search runs from the end because a command name may itself contain ')': in "7 (a) b)
        // S 1 7 7 34816" the fields start at "S", and 34816 (0x8800) is major 136, minor 0.
        const std::size_t end = stat.rfind(')');
        if (end == std::string::npos)
            return std::nullopt;
        std::istringstream fields(stat.substr(end + 1));
        std::string state;
        long parent = 0, group = 0, session = 0;
        unsigned long terminal = 0;
        if (!(fields >> state >> parent >> group >> session >> terminal) || terminal == 0)
            return std::nullopt;
        return static_cast<dev_t>(terminal);
    }

    std::vector<dev_t> OwnTerminals(const std::string& procRoot)
    {
        std::vector<dev_t> own;
        if (const auto controlling = ControllingTerminal(procRoot))
            own.push_back(*controlling);
        // The standard streams are asked as well, since they can be on a terminal that is not the
        // controlling one, or there may be no controlling one. A terminal listed twice does no
        // harm, as the list is only compared against.
        for (int standard : { STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO }) {
            // Without this test /dev/null would be listed, because TerminalOf falls back to the
            // number of any character device.
            if (::isatty(standard) == 0)
                continue;
            if (const auto terminal = TerminalOf(standard))
                own.push_back(*terminal);
        }
        return own;
    }
} // namespace

std::optional<std::string> NotALine(int fd, const std::string& path, const std::string& procRoot)
{
    const std::string shown = ShownPortName(path);
    termios settings {};
    // Another failure is a terminal in trouble: applying the line's settings tells how.
    if (::tcgetattr(fd, &settings) != 0 && errno == ENOTTY)
        return Text::tr("%1 — не последовательный порт: это не терминальное устройство.", shown);
    // Only a master answers with the number of its pseudo-terminal.
    unsigned int number = 0;
    // This has to come before the comparison with our own terminals: a master passes the terminal
    // test above, and the operator needs to be pointed to its other side.
    if (::ioctl(fd, TIOCGPTN, &number) == 0)
        return Text::tr("%1 — ведущая сторона псевдотерминала, а не порт: укажите его ведомую "
                        "сторону, /dev/pts/N.",
            shown);
    const auto terminal = TerminalOf(fd);
    if (!terminal)
        return std::nullopt;
    for (const dev_t own : OwnTerminals(procRoot)) {
        // Compared by number and not by path, so a terminal reached through /dev/tty or a link is
        // still recognised.
        if (::major(own) == ::major(*terminal) && ::minor(own) == ::minor(*terminal))
            return Text::tr("%1 — терминал самой программы, а не порт контроллера.", shown);
    }
    return std::nullopt;
}

} // namespace zoravek
