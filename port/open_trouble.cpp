// SPDX-License-Identifier: GPL-3.0-or-later
// The second line of an open that failed: which device, why, and what the operator can do.

#include "port/open_trouble.h"

#include "core/refusal.h"
#include "core/text.h"

#include <dirent.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <memory>

namespace zoravek {

namespace {
    std::optional<DeviceAccess> AccessOf(const std::string& path)
    {
        struct stat st
        {
        };
        if (::stat(path.c_str(), &st) != 0)
            return std::nullopt;
        const group* g = ::getgrgid(st.st_gid);
        const passwd* p = ::getpwuid(st.st_uid);
        return DeviceAccess { p != nullptr ? p->pw_name : std::to_string(st.st_uid),
            g != nullptr ? g->gr_name : std::to_string(st.st_gid), st.st_gid, st.st_mode & 07777u };
    }

    std::string ThisUser()
    {
        const passwd* p = ::getpwuid(::geteuid());
        return p != nullptr ? p->pw_name : std::to_string(::geteuid());
    }

    std::string RealPath(const std::string& path)
    {
        std::unique_ptr<char, decltype(&std::free)> real(
            ::realpath(path.c_str(), nullptr), &std::free);
        return real ? std::string(real.get()) : path;
    }

    std::string LinkTarget(const std::string& link)
    {
        std::array<char, PATH_MAX> target {};
        const ssize_t n = ::readlink(link.c_str(), target.data(), target.size() - 1);
        return n > 0 ? std::string(target.data(), static_cast<std::size_t>(n)) : std::string();
    }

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
            if (!(fields >> number >> kind >> advisory >> mode >> pid >> where) || kind != "FLOCK")
                continue;
            unsigned major = 0, minor = 0;
            unsigned long inode = 0;
            if (std::sscanf(where.c_str(), "%x:%x:%lu", &major, &minor, &inode) == 3
                && major == ::major(st.st_dev) && minor == ::minor(st.st_dev) && inode == st.st_ino)
                return PortHolder { CommandName(procRoot, pid), pid };
        }
        return std::nullopt;
    }
} // namespace

std::optional<PortHolder> FindPortHolder(const std::string& path, const std::string& procRoot)
{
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
    if (access.gid != 0 && (access.mode & groupReadWrite) == groupReadWrite)
        return PermissionLine(path, access.group, user);
    return Text::tr("Нет прав на %1: открыть его может только владелец (%2). Обычно помогает "
                    "правило udev, отдающее устройство группе dialout.",
        path, access.owner);
}

std::string OpenTrouble(const std::string& path, int code)
{
    switch (RefusalOf(code)) {
    case Refusal::NoRights: {
        const auto access = AccessOf(path);
        return access ? NoRightsLine(path, *access, ThisUser()) : std::string();
    }
    case Refusal::Busy:
        if (const auto holder = FindPortHolder(path))
            return Text::tr("Порт занят программой %1 (PID %2).", holder->name, holder->pid);
        return {};
    case Refusal::Missing:
        return Text::tr("Порт %1 не найден: проверьте, что адаптер подключён.", path);
    default:
        return {};
    }
}

} // namespace zoravek
