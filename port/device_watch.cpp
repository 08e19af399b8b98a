// SPDX-License-Identifier: GPL-3.0-or-later
#include "port/device_watch.h"

#include "core/path_exists.h"

#include <dirent.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace zoravek {

namespace {
    namespace fs = std::filesystem;

    bool IsPath(const std::string& port)
    {
        return port.find('/') != std::string::npos;
    }

    // The last part of what a link holds ("../../ttyUSB1" gives "ttyUSB1"); empty for no link.
    std::string LinkLeaf(const std::string& link)
    {
        std::array<char, 4096> target {};
        const ssize_t n = ::readlink(link.c_str(), target.data(), target.size() - 1);
        if (n <= 0)
            return {};
        return fs::path(std::string(target.data(), static_cast<std::size_t>(n)))
            .filename()
            .string();
    }

    // Creation, a finished rename, and udev's change of owner and mode after creation (before it
    // an operator's account may not open the node).
    constexpr std::uint32_t kFolderEvents = IN_CREATE | IN_MOVED_TO | IN_ATTRIB | IN_ONLYDIR;
    // A device that would not open is tried again when a program lets go of it.
    constexpr std::uint32_t kNodeEvents = IN_CLOSE_WRITE | IN_CLOSE_NOWRITE | IN_ATTRIB;
} // namespace

std::string DevicePathIn(const DeviceFolders& folders, const std::string& port)
{
    return IsPath(port) ? port : folders.dev + "/" + port;
}

std::string StableIdentity(const DeviceFolders& folders, const std::string& port)
{
    if (IsPath(port))
        return {};
    DIR* dir = ::opendir(folders.byId.c_str());
    if (dir == nullptr)
        return {};
    std::string found;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != ".." && LinkLeaf(folders.byId + "/" + name) == port) {
            found = name;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

DeviceWatch::DeviceWatch(DeviceFolders folders)
    : folders_(std::move(folders))
    , inotify_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
{
}

void DeviceWatch::Await(const std::string& port, const std::string& identity)
{
    Stop();
    port_ = port;
    identity_ = identity;
    waiting_ = true;
    WatchFolders();
}

void DeviceWatch::Stop()
{
    for (int wd : watches_)
        ::inotify_rm_watch(inotify_.Get(), wd);
    watches_.clear();
    watched_.clear();
    Drain();
    waiting_ = false;
}

// Watches every folder the device may appear in that is there now. udev removes the by-id folder
// and its parent with the last adapter, and makes them again with the next: a folder that is
// missing or was removed is watched again once it is back (its parent's watch wakes us).
void DeviceWatch::WatchFolders()
{
    Watch(folders_.dev, kFolderEvents);
    Watch(fs::path(folders_.byId).parent_path().string(), kFolderEvents);
    Watch(folders_.byId, kFolderEvents);
    if (IsPath(port_))
        Watch(fs::path(port_).parent_path().string(), kFolderEvents);
}

void DeviceWatch::Watch(const std::string& path, std::uint32_t events)
{
    if (!inotify_ || path.empty()
        || std::find(watched_.begin(), watched_.end(), path) != watched_.end())
        return;
    const int wd = ::inotify_add_watch(inotify_.Get(), path.c_str(), events);
    if (wd < 0)
        return;
    watches_.push_back(wd);
    watched_.push_back(path);
}

// Takes every event; a watch whose folder or node is gone (the kernel says IN_IGNORED) is
// forgotten, so that the same path can be watched again when it comes back.
void DeviceWatch::Drain()
{
    alignas(inotify_event) std::array<char, 4096> events;
    ssize_t n = 0;
    while (inotify_ && (n = ::read(inotify_.Get(), events.data(), events.size())) > 0) {
        for (std::size_t at = 0; at + sizeof(inotify_event) <= static_cast<std::size_t>(n);) {
            inotify_event event {};
            std::memcpy(&event, events.data() + at, sizeof event);
            at += sizeof event + event.len;
            if ((event.mask & IN_IGNORED) == 0)
                continue;
            const auto gone = std::find(watches_.begin(), watches_.end(), event.wd);
            if (gone != watches_.end()) {
                watched_.erase(watched_.begin() + (gone - watches_.begin()));
                watches_.erase(gone);
            }
        }
    }
}

std::optional<std::string> DeviceWatch::Check()
{
    Drain();
    if (!waiting_)
        return std::nullopt;
    WatchFolders();
    return Present();
}

void DeviceWatch::Refused(const std::string& port)
{
    if (!waiting_)
        return;
    Watch(DevicePathIn(folders_, port), kNodeEvents);
    Drain();
}

std::optional<std::string> DeviceWatch::Present() const
{
    if (!identity_.empty()) {
        const std::string link = folders_.byId + "/" + identity_;
        const std::string kernelName = LinkLeaf(link);
        if (kernelName.empty() || !PathExists(DevicePathIn(folders_, kernelName)))
            return std::nullopt;
        return kernelName;
    }
    if (!PathExists(DevicePathIn(folders_, port_)))
        return std::nullopt;
    return port_;
}

} // namespace zoravek
