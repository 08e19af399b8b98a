// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>

namespace zoravek {

// A process that has the device open.
struct PortHolder
{
    std::string name; // as the process table names it (its comm)
    long pid = 0;
};

// The process holding the device's lock, else the first in the process table with the device
// (or what its link leads to) open.
std::optional<PortHolder> FindPortHolder(
    const std::string& path, const std::string& procRoot = "/proc");

// "Нет прав на PATH: добавьте пользователя в группу GROUP (sudo usermod -aG GROUP USER) и
// войдите в систему заново."
std::string PermissionLine(
    const std::string& path, const std::string& group, const std::string& user);

// Who may open a device: its owner and group, and its permission bits.
struct DeviceAccess
{
    std::string owner;
    std::string group;
    unsigned gid = 0;
    unsigned mode = 0;
};

// The advice for an open refused for lack of rights: join the device's group only where that
// group may read and write it, and never root's group; otherwise that only its owner may open it,
// and the usual fix, a udev rule giving it to dialout.
std::string NoRightsLine(
    const std::string& path, const DeviceAccess& access, const std::string& user);

// What the operator can do about an open of `path` that failed with `code`: no rights (naming
// the device's group and this user), busy (naming the holder), missing. Empty when there is
// nothing to add.
std::string OpenTrouble(const std::string& path, int code);

// Why the file open on fd (opened as path) cannot be the controller's line: not a terminal at
// all, the master side of a pseudo-terminal (/dev/ptmx makes a new one that nobody is on), or
// one of this program's own terminals: its controlling terminal or the one its standard input,
// output or error is on, which it would set raw and talk to. nullopt for a serial device or the
// far end of a pseudo-terminal. procRoot is where this process's table entry is read.
std::optional<std::string> NotALine(
    int fd, const std::string& path, const std::string& procRoot = "/proc");

// A port's name as a message shows it: a name too long for one line of the error box keeps its
// two ends.
std::string ShownPortName(const std::string& path);

} // namespace zoravek
