// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/unique_fd.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zoravek {

// Where serial devices appear: the device folder that kernel names live in, and udev's folder of
// names that stay with an adapter whatever kernel name it gets. Tests give temporary folders.
struct DeviceFolders
{
    std::string dev = "/dev";
    std::string byId = "/dev/serial/by-id";
};

// The file a port name stands for: a kernel name ("ttyUSB0") under the device folder, any name
// containing '/' as it stands.
std::string DevicePathIn(const DeviceFolders& folders, const std::string& port);

// The by-id name whose link leads to the kernel-named port, empty when there is none (a path port,
// a device udev does not name).
std::string StableIdentity(const DeviceFolders& folders, const std::string& port);

// Waits for a serial device that went away to come back, without polling: inotify on the device
// folder, the by-id folder and the folder of a path port. The owner waits on Fd() becoming
// readable (a socket notifier, poll) and then calls Check().
class DeviceWatch
{
public:
    explicit DeviceWatch(DeviceFolders folders = {});

    const DeviceFolders& Folders() const { return folders_; }
    // Starts waiting for `port`; `identity`, when not empty, is its by-id name, followed to
    // whatever kernel name the adapter comes back under.
    void Await(const std::string& port, const std::string& identity);
    void Stop();
    // Readable when something changed in a watched folder; -1 when inotify is not to be had.
    int Fd() const { return inotify_.Get(); }

    // Takes what changed. Returns the port name to open when the awaited device is there: the
    // same name, or for a by-id identity the kernel name its link now leads to.
    std::optional<std::string> Check();

    // The device Check() named is there but would not open (another program holds it, or udev
    // has not given it its group yet): wake again when some program closes it. What our own
    // attempt did to it is no reason to wake.
    void Refused(const std::string& port);

private:
    void WatchFolders();
    void Watch(const std::string& path, std::uint32_t events);
    void Drain();
    std::optional<std::string> Present() const;

    DeviceFolders folders_;
    UniqueFd inotify_;
    std::vector<int> watches_;
    std::vector<std::string> watched_;
    std::string port_;
    std::string identity_;
    bool waiting_ = false;
};

} // namespace zoravek
